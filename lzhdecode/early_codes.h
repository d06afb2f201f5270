#pragma once
// What -lh2- and -lh3- share: an 8 KB window that starts as spaces, 286
// character symbols (0-255 a literal byte, 256-284 a copy of s - 253
// bytes, 285 an escape whose 8 more bits e make it the symbol 285 + e, a
// copy of 32 + e bytes), and copy positions as a position symbol v (0-127)
// and 6 more bits u: the offset 64 v + u, the distance back that + 1.

#include <cstdint>

namespace lzhdecode::early {

inline constexpr std::uint32_t k_window = 8192;
inline constexpr unsigned k_characters = 286;
inline constexpr unsigned k_escape = 285;
inline constexpr unsigned k_escape_bits = 8;
inline constexpr unsigned k_position_symbols = 128;
inline constexpr unsigned k_low_position_bits = 6;
inline constexpr unsigned k_max_match = k_escape + 255 - 253;  // 287

// The length of the copy that the (escape-extended) symbol `s` stands for.
constexpr std::uint32_t copy_length(std::uint32_t s) { return s - 253; }
// The distance back of position symbol `v` and its low bits `u`.
constexpr std::uint32_t distance(std::uint32_t v, std::uint32_t u) {
  return (v << k_low_position_bits | u) + 1;
}

}  // namespace lzhdecode::early
