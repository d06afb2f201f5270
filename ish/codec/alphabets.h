#pragma once
// The symbol alphabets of the ISH line codecs beyond the 91-character one of
// jis7.h, each as an index -> byte table and its byte -> index inverse
// (k_not_in_alphabet for bytes outside it).
//   J8   128 symbols: ASCII and half-width katakana (jis8 lines, "#" headers,
//        the first byte of sjis lines); not in ascending order.
//   SJ1  182 symbols: the byte in a normal position of an sjis line.
//   SJ2  182 symbols: the trail byte after a lead byte (sjis and non-kana).
//   LEAD 32 symbols: the Shift_JIS lead bytes 89-97, 99-9F, E0-E9.
//   NK   123 symbols: the 91 jis7 symbols followed by LEAD (non-kana lines).

#include <array>
#include <cstddef>

#include "ish/codec/jis7.h"

namespace ish {

inline constexpr std::size_t k_j8_size = 128;
inline constexpr std::size_t k_sj_size = 182;
inline constexpr std::size_t k_lead_size = 32;
inline constexpr std::size_t k_j7_size = 91;
inline constexpr std::size_t k_nk_size = k_j7_size + k_lead_size;

extern const std::array<unsigned char, k_j8_size> k_j8_symbols;
extern const std::array<unsigned char, 256> k_j8_values;
extern const std::array<unsigned char, k_sj_size> k_sj1_symbols;
extern const std::array<unsigned char, 256> k_sj1_values;
extern const std::array<unsigned char, k_sj_size> k_sj2_symbols;
extern const std::array<unsigned char, 256> k_sj2_values;
extern const std::array<unsigned char, k_lead_size> k_lead_symbols;
extern const std::array<unsigned char, 256> k_lead_values;
extern const std::array<unsigned char, k_nk_size> k_nk_symbols;
extern const std::array<unsigned char, 256> k_nk_values;

// A byte in a normal (non-trail) position that starts a two-byte character:
// the next byte is a trail byte. Within SJ1 these are exactly the LEAD bytes.
inline constexpr bool is_ish_lead_byte(unsigned char c) {
  return (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xE9);
}

}  // namespace ish
