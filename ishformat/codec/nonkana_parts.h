#pragma once
// The pieces every form of the non-kana line decoder shares: the byte
// classes that decide a step's length, the look-ups that give a step's
// digits, and the tail and packing that close a line. Internal to the
// non-kana codec.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ishformat/codec/alphabets.h"
#include "ishformat/codec/bit_stream.h"
#include "ishformat/codec/nonkana.h"

namespace ish::nonkana_detail {

inline constexpr int k_budget = 75;
inline constexpr unsigned k_pair_values = 91 * 123;  // values below this are a jis7 + NK pair
inline constexpr unsigned k_trail_radix = 182;
inline constexpr unsigned k_lead_pairs = 29;  // LEAD indices 0-28 open a lead + trail pair
inline constexpr std::size_t k_stream_bytes = k_nonkana_record - 1;
inline constexpr std::size_t k_padded = 96;  // room for reads and writes past the line and stream

// Every byte of a line after the first carries 7 bits of the stream: a
// two-byte step a 14-bit value, a three-byte step that and a 7-bit trail,
// the tail 13 or 7 bits. So byte i (from 1) always holds stream bits
// 7(i-1) on, whatever the steps before it, and decoding is: find where the
// steps start (the only serial part), give every byte its 7-bit digit, and
// pack the digits eight to 56 bits, as in jis8 mode.
inline constexpr std::size_t k_last_step = k_budget + 1;  // a step may start at bytes 1-76
inline constexpr unsigned k_bad_digit = 0x80;             // set in a digit that does not decode

// The digit of a trail byte after a lead byte: its SJ2 value, which must
// be below 128.
constexpr std::array<unsigned char, 256> make_trail_digits() {
  std::array<unsigned char, 256> digits{};
  for (unsigned c = 0; c < 256; ++c)
    digits[c] = k_sj2_values[c] < 128 ? k_sj2_values[c] : static_cast<unsigned char>(k_bad_digit);
  return digits;
}

inline constexpr std::array<unsigned char, 256> k_trail_digits = make_trail_digits();

// A jis7 byte, and a lead byte, by comparisons alone (no look-ups), so
// that loops over a whole line run as vector code (written as plain bool
// logic, the form compilers turn into vector compares). A step that starts
// on a jis7 byte followed by a lead byte is three bytes long, any other two.
constexpr bool is_jis7(unsigned char c) {
  return c >= 0x21 && c <= 0x7E && c != '#' && c != '.' && c != '`';
}
constexpr bool is_lead(unsigned char c) {
  return (c >= 0x89 && c <= 0x97) || (c >= 0x99 && c <= 0x9F) || (c >= 0xE0 && c <= 0xE9);
}

// The two digits of each pair of bytes c1 c2 at the start of a step,
// indexed c1 | c2 << 8 (one little-endian load): the 14-bit value's low 7
// bits in the low byte, its high 7 in the high byte, k_bad_digit set in
// both when the pair is not valid. One look-up in place of the four
// alphabets' and the choice between a jis7 + NK pair and a lead + trail
// pair.
struct PairTable {
  std::uint16_t digits[1 << 16];
};

// Built on first use (too large to build at compile time): fetched once a
// line.
const PairTable& pair_table();

// The step at `pos`: its two digits, and the trail digit after them (which
// the next step, or the tail, overwrites when the step has no trail).
inline void put_step(const PairTable& pairs, const unsigned char* c, unsigned char* digits,
                     std::size_t pos) {
  const std::uint16_t pair = pairs.digits[load_le16(c + pos)];
  std::memcpy(digits + pos, &pair, 2);
  digits[pos + 2] = k_trail_digits[c[pos + 2]];
}

// The same in two parts, for forms that know which steps have a trail:
// the two digits of the step at `pos`, and the trail of the three-byte
// step at `pos`.
inline void put_pair(const PairTable& pairs, const unsigned char* c, unsigned char* digits,
                     std::size_t pos) {
  const std::uint16_t pair = pairs.digits[load_le16(c + pos)];
  std::memcpy(digits + pos, &pair, 2);
}
inline void put_trail(const unsigned char* c, unsigned char* digits, std::size_t pos) {
  digits[pos + 2] = k_trail_digits[c[pos + 2]];
}

// Eight 7-bit digits, one in each byte of `x` (byte 0 first), as one
// 56-bit field: neighbours are joined in pairs, then fours, then all
// eight, each round a mask and a shift.
constexpr std::uint64_t join_digits(std::uint64_t x) {
  x = (x & 0x007F007F007F007F) | ((x & 0x7F007F007F007F00) >> 1);
  x = (x & 0x00003FFF00003FFF) | ((x & 0x3FFF00003FFF0000) >> 2);
  return (x & 0x000000000FFFFFFF) | ((x & 0x0FFFFFFF00000000) >> 4);
}

// Puts the tail of a line whose steps end at `end` (77, 78 or 79): a jis7
// pair of 13 bits when two bytes are left, one jis7 symbol when one is,
// nothing after a three-byte step that ends the line. `bad` set when it
// does not decode.
inline void put_tail(const unsigned char* c, unsigned char* digits, std::size_t end,
                     unsigned& bad) {
  if (end == k_nonkana_line - 2) {
    const unsigned a = k_jis7_values[c[end]];
    const unsigned b = k_jis7_values[c[end + 1]];
    const unsigned v = 91 * a + b;
    bad |= (a == k_not_in_alphabet) | (b == k_not_in_alphabet) | (v > 0x1FFF);
    digits[end] = static_cast<unsigned char>(v & 0x7F);
    digits[end + 1] = static_cast<unsigned char>((v >> 7) & 0x3F);
  } else if (end == k_nonkana_line - 1) {
    const unsigned a = k_jis7_values[c[end]];
    bad |= a == k_not_in_alphabet;
    digits[end] = static_cast<unsigned char>(a & 0x7F);
  }
}

// The record from the line number `c[0]` and the packed stream `bytes`,
// unless `bad` is set or a digit in `seen` (the OR of them all) is bad.
inline bool put_record(unsigned bad, std::uint64_t seen, const unsigned char* c,
                       const unsigned char* bytes, NonKanaRecord& record) {
  if (bad | ((seen & 0x8080808080808080) != 0)) return false;
  record[0] = k_jis7_values[c[0]];
  std::memcpy(record.data() + 1, bytes, k_stream_bytes);
  return true;
}

// Closes a line whose steps have put their digits and end at `pos`: puts
// the tail's, then packs digits 1-80 (79 and 80 are 0) into the record,
// whose byte 0 is the line number `c[0]`. False, and `record` untouched,
// when a byte does not decode.
inline bool finish_line(const unsigned char* c, unsigned char* digits, std::size_t pos,
                        NonKanaRecord& record) {
  unsigned bad = k_jis7_values[c[0]] == k_not_in_alphabet;
  put_tail(c, digits, pos, bad);
  constexpr std::size_t k_groups = 10;
  unsigned char bytes[k_groups * 7 + 8];
  std::uint64_t seen = 0;
  for (std::size_t g = 0; g < k_groups; ++g) {
    const std::uint64_t eight = load_le64(digits + 1 + 8 * g);
    seen |= eight;
    store_le64(bytes + 7 * g, join_digits(eight));
  }
  return put_record(bad, seen, c, bytes, record);
}

}  // namespace ish::nonkana_detail
