#pragma once
// The jis7 line codec: a 63-byte record as 78 characters of a 91-character
// alphabet (printable ASCII 0x21-0x7E without "#", "." and the grave accent).
// Characters 0-3 carry 6 bits each, then 37 pairs carry 13 bits each, laid
// end to end least significant bit first. Every "!" header line uses it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ish {

inline constexpr std::size_t k_jis7_record = 63;
inline constexpr std::size_t k_jis7_line = 78;
inline constexpr unsigned char k_not_in_alphabet = 0xFF;

using Jis7Record = std::array<unsigned char, k_jis7_record>;

namespace jis7_detail {

constexpr std::array<char, 91> make_alphabet() {
  std::array<char, 91> alphabet{};
  std::size_t n = 0;
  for (int c = 0x21; c <= 0x7E; ++c) {
    if (c == '#' || c == '.' || c == '`') continue;
    alphabet[n++] = static_cast<char>(c);
  }
  return alphabet;
}

constexpr std::array<unsigned char, 256> make_values(const std::array<char, 91>& alphabet) {
  std::array<unsigned char, 256> values{};
  for (auto& v : values) v = k_not_in_alphabet;
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    values[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
  }
  return values;
}

}  // namespace jis7_detail

// The alphabet in order of value.
inline constexpr std::array<char, 91> k_jis7_alphabet = jis7_detail::make_alphabet();
// Value 0-90 of each byte in the alphabet, k_not_in_alphabet for every other byte.
inline constexpr std::array<unsigned char, 256> k_jis7_values =
    jis7_detail::make_values(k_jis7_alphabet);

// Decodes the first 78 characters of `line`. A value of 64 or more among the
// first four characters loses its top bit and a pair above 8191 is reduced
// modulo 8192, so every line of 78 alphabet characters decodes; false at the
// first byte outside the alphabet (a shorter line always ends in one).
bool decode_jis7(std::string_view line, Jis7Record& record);

// The 78 characters that carry `record` (bit 504, past its end, is 0).
std::array<char, k_jis7_line> encode_jis7(const Jis7Record& record);

}  // namespace ish
