#pragma once
// The pieces every form of the non-kana line decoder shares: the byte
// classes that decide a step's length, the look-ups that give a step's
// digits, and the tail and packing that close a line. Internal to the
// non-kana codec.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ish/codec/alphabets.h"
#include "ish/codec/bit_stream.h"
#include "ish/codec/nonkana.h"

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

// A step's 14-bit value is a part from its first byte plus a part from
// its second, taken from one of two alphabets as the first byte says:
// 123 * a + NK value after a jis7 symbol a, 91 * 123 + 182 * lead + SJ2
// value after a lead byte. The tables give each part, k_bad_part for a
// byte outside its alphabet; a sum of 0x4000 or more is not a value, so
// one test of the sums of a whole line says whether every step decodes.
// Small tables (1.5 KB, kept in the first-level cache beside the text
// being read) in place of one pair table indexed by both bytes, whose
// 128 KB missed that cache on nearly every step.
inline constexpr std::uint32_t k_bad_part = 0x8000;
inline constexpr std::uint32_t k_largest_value = 0x3FFF;
inline constexpr unsigned k_second_shift = 16;  // bits 16+: where its second byte's part is

struct StepParts {
  std::uint32_t first[256];   // the first byte's part, and where the second's is looked up
  std::uint16_t second[512];  // 0-255 after a jis7 byte, 256-511 after a lead byte
};

constexpr StepParts make_step_parts() {
  StepParts t{};
  for (unsigned c = 0; c < 256; ++c) {
    const unsigned a = k_jis7_values[c];
    const unsigned lead = k_lead_values[c];
    if (a != k_not_in_alphabet)
      t.first[c] = 123 * a;
    else if (lead < k_lead_pairs)
      t.first[c] = (k_pair_values + k_trail_radix * lead) | 256u << k_second_shift;
    else
      t.first[c] = k_bad_part;
    t.second[c] = k_nk_values[c] == k_not_in_alphabet ? k_bad_part : k_nk_values[c];
    t.second[256 + c] = k_sj2_values[c] == k_not_in_alphabet ? k_bad_part : k_sj2_values[c];
  }
  return t;
}

inline constexpr StepParts k_step_parts = make_step_parts();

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

// The step at `pos`: its two digits, and the trail digit after them (which
// the next step, or the tail, overwrites when the step has no trail). The
// value is returned, for the caller to test every step's at once.
inline std::uint32_t put_step(const unsigned char* c, unsigned char* digits, std::size_t pos) {
  const std::uint32_t first = k_step_parts.first[c[pos]];
  const std::uint32_t value =
      (first & 0xFFFF) + k_step_parts.second[(first >> k_second_shift) + c[pos + 1]];
  const std::uint32_t two = (value & 0x7F) | (value << 1 & 0x7F00);
  std::memcpy(digits + pos, &two, 2);
  digits[pos + 2] = k_trail_digits[c[pos + 2]];
  return value;
}

// Eight 7-bit digits, one in each byte of `x` (byte 0 first), as one
// 56-bit field: neighbours are joined in pairs, then fours, then all
// eight, each round a mask and a shift.
constexpr std::uint64_t join_digits(std::uint64_t x) {
  x = (x & 0x007F007F007F007F) | ((x & 0x7F007F007F007F00) >> 1);
  x = (x & 0x00003FFF00003FFF) | ((x & 0x3FFF00003FFF0000) >> 2);
  return (x & 0x000000000FFFFFFF) | ((x & 0x0FFFFFFF00000000) >> 4);
}

// The tail of a line whose steps end at `end` (77, 78 or 79): a jis7 pair
// of 13 bits when two bytes are left, one jis7 symbol when one is, nothing
// after a three-byte step that ends the line. Its digits for bytes 77 and
// 78 (low and high byte; those before `end` are the steps' and come out 0
// here); `bad` set when the tail does not decode.
inline std::uint32_t tail_digits(const unsigned char* c, std::size_t end, unsigned& bad) {
  if (end == k_nonkana_line - 2) {
    const unsigned a = k_jis7_values[c[end]];
    const unsigned b = k_jis7_values[c[end + 1]];
    const unsigned v = 91 * a + b;
    bad |= (a == k_not_in_alphabet) | (b == k_not_in_alphabet) | (v > 0x1FFF);
    return (v & 0x7F) | (v & 0x1F80) << 1;
  }
  if (end == k_nonkana_line - 1) {
    const unsigned a = k_jis7_values[c[end]];
    bad |= a == k_not_in_alphabet;
    return (a & 0x7F) << 8;
  }
  return 0;
}

// Closes a line whose steps have put their digits and end at `pos`: puts
// the tail's, then packs digits 1-80 (79 and 80 are 0) into the record,
// whose byte 0 is the line number `c[0]`. `values` is the OR of the steps'
// values. False, and `record` untouched, when a byte does not decode.
inline bool finish_line(const unsigned char* c, unsigned char* digits, std::size_t pos,
                        std::uint32_t values, NonKanaRecord& record) {
  const unsigned first = k_jis7_values[c[0]];
  unsigned bad = (first == k_not_in_alphabet) | (values > k_largest_value);
  const std::uint32_t tail = tail_digits(c, pos, bad);
  if (pos == k_nonkana_line - 2) digits[pos] = static_cast<unsigned char>(tail);
  if (pos <= k_nonkana_line - 1) digits[k_nonkana_line - 1] = static_cast<unsigned char>(tail >> 8);
  constexpr std::size_t k_groups = 10;
  unsigned char bytes[k_groups * 7 + 8];
  std::uint64_t seen = 0;
  for (std::size_t g = 0; g < k_groups; ++g) {
    const std::uint64_t eight = load_le64(digits + 1 + 8 * g);
    seen |= eight;
    store_le64(bytes + 7 * g, join_digits(eight));
  }
  if (bad | ((seen & 0x8080808080808080) != 0)) return false;
  record[0] = static_cast<unsigned char>(first);
  std::memcpy(record.data() + 1, bytes, k_stream_bytes);
  return true;
}

// One bit per byte of a line: byte i at bit i of lo (i < 64) or bit i - 64
// of hi.
struct LineBits {
  std::uint64_t lo;
  std::uint64_t hi;
};

inline constexpr std::uint64_t k_odd = 0xAAAAAAAAAAAAAAAA;
inline constexpr std::uint64_t k_hi_steps = (std::uint64_t{1} << (k_last_step + 1 - 64)) - 1;

// Where the steps start, from the jis7 and lead bytes of the line. A step
// at p is three bytes long when it opens a jis7 byte followed by a lead
// byte (a "three" at p), else two. So the steps keep to one parity of
// position until a three at a start moves them to the other: they begin on
// the odd bytes, up to the first three there (x1); go on over the even
// bytes from x1 + 3 up to the first even three after x1 (x2); back to the
// odd bytes from x2 + 3, and so on. The byte after a three is a lead byte,
// never a jis7 one, so it is never a three itself.
//
// The switches come out of one addition: adding the odd threes to the
// complement of the even ones starts a carry at x1 that runs through every
// bit (odd threes included, which do not count there) up to x2, where the
// complement has its 0; the next odd three starts the next carry. The bits
// that take a carry in, moved up one, are x1 + 2 to x2 + 1: there the
// starts are the even bytes, elsewhere the odd ones. No loop over the bytes,
// so nothing serial is left but the carry chain of one addition.
//
// The steps are the starts at bytes 1-76 (lo, hi); `end` is the first
// start after them, 77, 78 or 79, where the tail begins.
struct Starts {
  std::uint64_t lo;
  std::uint64_t hi;
  std::size_t end;
};

inline Starts find_starts(LineBits jis7, LineBits lead) {
  std::uint64_t three_lo = jis7.lo & ((lead.lo >> 1) | (lead.hi << 63));
  std::uint64_t three_hi = jis7.hi & (lead.hi >> 1);
  three_lo &= ~std::uint64_t{1};  // byte 0 is the line number
  three_hi &= k_hi_steps;
  const std::uint64_t not_even_lo = ~(three_lo & ~k_odd);
  const std::uint64_t not_even_hi = ~(three_hi & ~k_odd);
  const std::uint64_t odd_lo = three_lo & k_odd;
  const std::uint64_t odd_hi = three_hi & k_odd;
  const std::uint64_t sum_lo = not_even_lo + odd_lo;
  const std::uint64_t sum_hi = not_even_hi + odd_hi + (sum_lo < not_even_lo ? 1 : 0);
  const std::uint64_t carry_lo = sum_lo ^ not_even_lo ^ odd_lo;
  const std::uint64_t carry_hi = sum_hi ^ not_even_hi ^ odd_hi;
  const std::uint64_t starts_lo = k_odd ^ (carry_lo << 1);
  const std::uint64_t starts_hi = k_odd ^ ((carry_hi << 1) | (carry_lo >> 63));
  const std::uint64_t after = starts_hi >> (k_last_step + 1 - 64);
  return {starts_lo & ~std::uint64_t{1}, starts_hi & k_hi_steps,
          k_last_step + 1 + static_cast<std::size_t>(std::countr_zero(after))};
}

}  // namespace ish::nonkana_detail
