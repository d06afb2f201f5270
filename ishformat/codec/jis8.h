#pragma once
// The jis8 line codec: a 69-byte record as 79 characters of the 128-symbol
// J8 alphabet (ASCII and half-width katakana), 7 bits per character, least
// significant bit first; the top bit of the last character is padding.
// "#" header lines use it too.

#include <array>
#include <cstddef>
#include <string_view>

namespace ish {

inline constexpr std::size_t k_jis8_record = 69;
inline constexpr std::size_t k_jis8_line = 79;

using Jis8Record = std::array<unsigned char, k_jis8_record>;

// Decodes the first 79 characters of `line`; false when the line is shorter
// or holds a byte outside J8 among them. `record` is written only on success.
bool decode_jis8(std::string_view line, Jis8Record& record);

// The 79 characters that carry `record`.
std::array<char, k_jis8_line> encode_jis8(const Jis8Record& record);

}  // namespace ish
