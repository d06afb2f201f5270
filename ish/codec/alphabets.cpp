#include "ish/codec/alphabets.h"

#include <initializer_list>
#include <utility>

namespace ish {

namespace {

using Range = std::pair<unsigned, unsigned>;  // first and last byte, inclusive

template <std::size_t N>
constexpr std::array<unsigned char, N> from_ranges(std::initializer_list<Range> ranges) {
  std::array<unsigned char, N> symbols{};
  std::size_t n = 0;
  for (const Range& range : ranges) {
    for (unsigned c = range.first; c <= range.second; ++c) symbols[n++] = static_cast<unsigned char>(c);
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

constexpr std::array<unsigned char, k_j8_size> k_j8 = {
    0x23, 0x25, 0x26, 0x27, 0x29, 0x2B, 0x2C, 0x3F, 0x2F, 0x32, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
    0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4B, 0x4C,
    0x4E, 0x4F, 0x52, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x61, 0x62,
    0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x70, 0x71, 0x72, 0x73,
    0x74, 0x75, 0x76, 0x78, 0x79, 0x7A, 0x7C, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9,
    0xAA, 0xAB, 0xAC, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB,
    0xBC, 0xBD, 0xBE, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC,
    0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE,
};

constexpr auto k_sj1 = from_ranges<k_sj_size>({{0x40, 0x5F}, {0x61, 0x7E}, {0x27, 0x2F}, {0x89, 0x97},
                                               {0x30, 0x30}, {0x99, 0x9F}, {0xA1, 0xE9}, {0x31, 0x3F}});
constexpr auto k_sj2 = from_ranges<k_sj_size>({{0x40, 0x5F}, {0x61, 0x7E}, {0x80, 0x9F}, {0xA1, 0xF8}});
constexpr auto k_lead = from_ranges<k_lead_size>({{0x89, 0x97}, {0x99, 0x9F}, {0xE0, 0xE9}});

constexpr std::array<unsigned char, k_nk_size> make_nk() {
  std::array<unsigned char, k_nk_size> symbols{};
  std::size_t n = 0;
  for (unsigned c = 0x21; c <= 0x7E; ++c) {
    if (c == '#' || c == '.' || c == '`') continue;
    symbols[n++] = static_cast<unsigned char>(c);
  }
  for (const unsigned char c : k_lead) symbols[n++] = c;
  return symbols;
}

constexpr auto k_nk = make_nk();

}  // namespace

const std::array<unsigned char, k_j8_size> k_j8_symbols = k_j8;
const std::array<unsigned char, 256> k_j8_values = inverse(k_j8);
const std::array<unsigned char, k_sj_size> k_sj1_symbols = k_sj1;
const std::array<unsigned char, 256> k_sj1_values = inverse(k_sj1);
const std::array<unsigned char, k_sj_size> k_sj2_symbols = k_sj2;
const std::array<unsigned char, 256> k_sj2_values = inverse(k_sj2);
const std::array<unsigned char, k_lead_size> k_lead_symbols = k_lead;
const std::array<unsigned char, 256> k_lead_values = inverse(k_lead);
const std::array<unsigned char, k_nk_size> k_nk_symbols = k_nk;
const std::array<unsigned char, 256> k_nk_values = inverse(k_nk);

}  // namespace ish
