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
#include <initializer_list>
#include <utility>

#include "ishformat/codec/jis7.h"

namespace ish {

inline constexpr std::size_t k_j8_size = 128;
inline constexpr std::size_t k_sj_size = 182;
inline constexpr std::size_t k_lead_size = 32;
inline constexpr std::size_t k_j7_size = 91;
inline constexpr std::size_t k_nk_size = k_j7_size + k_lead_size;

namespace alphabet_detail {

using Range = std::pair<unsigned, unsigned>;  // first and last byte, inclusive

template <std::size_t N>
constexpr std::array<unsigned char, N> from_ranges(std::initializer_list<Range> ranges) {
  std::array<unsigned char, N> symbols{};
  std::size_t n = 0;
  for (const Range& range : ranges) {
    for (unsigned c = range.first; c <= range.second; ++c)
      symbols[n++] = static_cast<unsigned char>(c);
  }
  return symbols;
}

template <std::size_t N>
constexpr std::array<unsigned char, 256> inverse(const std::array<unsigned char, N>& symbols) {
  std::array<unsigned char, 256> values{};
  for (auto& v : values) v = k_not_in_alphabet;
  for (std::size_t i = 0; i < N; ++i) values[symbols[i]] = static_cast<unsigned char>(i);
  return values;
}

inline constexpr std::array<unsigned char, k_j8_size> k_j8_list = {
    0x23, 0x25, 0x26, 0x27, 0x29, 0x2B, 0x2C, 0x3F, 0x2F, 0x32, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
    0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4B, 0x4C,
    0x4E, 0x4F, 0x52, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x61, 0x62,
    0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x70, 0x71, 0x72, 0x73,
    0x74, 0x75, 0x76, 0x78, 0x79, 0x7A, 0x7C, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9,
    0xAA, 0xAB, 0xAC, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB,
    0xBC, 0xBD, 0xBE, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC,
    0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE,
};

inline constexpr auto k_sj1_list = from_ranges<k_sj_size>({{0x40, 0x5F},
                                                           {0x61, 0x7E},
                                                           {0x27, 0x2F},
                                                           {0x89, 0x97},
                                                           {0x30, 0x30},
                                                           {0x99, 0x9F},
                                                           {0xA1, 0xE9},
                                                           {0x31, 0x3F}});
inline constexpr auto k_sj2_list =
    from_ranges<k_sj_size>({{0x40, 0x5F}, {0x61, 0x7E}, {0x80, 0x9F}, {0xA1, 0xF8}});
inline constexpr auto k_lead_list =
    from_ranges<k_lead_size>({{0x89, 0x97}, {0x99, 0x9F}, {0xE0, 0xE9}});

constexpr std::array<unsigned char, k_nk_size> make_nk() {
  std::array<unsigned char, k_nk_size> symbols{};
  std::size_t n = 0;
  for (unsigned c = 0x21; c <= 0x7E; ++c) {
    if (c == '#' || c == '.' || c == '`') continue;
    symbols[n++] = static_cast<unsigned char>(c);
  }
  for (const unsigned char c : k_lead_list) symbols[n++] = c;
  return symbols;
}

inline constexpr auto k_nk_list = make_nk();

}  // namespace alphabet_detail

inline constexpr auto k_j8_symbols = alphabet_detail::k_j8_list;
inline constexpr auto k_j8_values = alphabet_detail::inverse(k_j8_symbols);
inline constexpr auto k_sj1_symbols = alphabet_detail::k_sj1_list;
inline constexpr auto k_sj1_values = alphabet_detail::inverse(k_sj1_symbols);
inline constexpr auto k_sj2_symbols = alphabet_detail::k_sj2_list;
inline constexpr auto k_sj2_values = alphabet_detail::inverse(k_sj2_symbols);
inline constexpr auto k_lead_symbols = alphabet_detail::k_lead_list;
inline constexpr auto k_lead_values = alphabet_detail::inverse(k_lead_symbols);
inline constexpr auto k_nk_symbols = alphabet_detail::k_nk_list;
inline constexpr auto k_nk_values = alphabet_detail::inverse(k_nk_symbols);

// A byte in a normal (non-trail) position that starts a two-byte character:
// the next byte is a trail byte. Within SJ1 these are exactly the LEAD bytes.
inline constexpr bool is_ish_lead_byte(unsigned char c) {
  return (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xE9);
}

}  // namespace ish
