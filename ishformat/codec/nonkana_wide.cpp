// The non-kana line decoder for processors with AVX2 and BMI2 (picked at
// run time): the byte classes that place the steps by vector compares, one
// bit per byte, and the digits packed by bit extraction.

#include <bit>
#include <cstdint>
#include <cstring>

#include "ishformat/codec/nonkana_forms.h"
#include "ishformat/codec/nonkana_parts.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VEXLO_WIDE_NONKANA 1
#include <immintrin.h>
#endif

namespace ish {

using namespace nonkana_detail;

#ifdef VEXLO_WIDE_NONKANA

#define VEXLO_WIDE __attribute__((target("avx2,bmi,bmi2"), always_inline)) inline

namespace {

// One bit per byte of a line: byte i at bit i of lo (i < 64) or bit i - 64
// of hi.
struct LineBits {
  std::uint64_t lo;
  std::uint64_t hi;
};

constexpr std::uint64_t k_odd = 0xAAAAAAAAAAAAAAAA;
constexpr std::uint64_t k_hi_steps = (std::uint64_t{1} << (k_last_step + 1 - 64)) - 1;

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

Starts find_starts(LineBits jis7, LineBits lead) {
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

// The starts whose steps are three bytes long.
LineBits threes(const Starts& starts, LineBits jis7, LineBits lead) {
  return {starts.lo & jis7.lo & ((lead.lo >> 1) | (lead.hi << 63)),
          starts.hi & jis7.hi & (lead.hi >> 1)};
}

VEXLO_WIDE __m256i byte_set(int v) { return _mm256_set1_epi8(static_cast<char>(v)); }
VEXLO_WIDE __m256i equal(__m256i c, int v) { return _mm256_cmpeq_epi8(c, byte_set(v)); }
// first <= c <= last, unsigned: c - first wraps above the span otherwise.
VEXLO_WIDE __m256i between(__m256i c, int first, int last) {
  const __m256i x = _mm256_sub_epi8(c, byte_set(first));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(x, byte_set(last - first)), x);
}

// The jis7 and the lead bytes among 32, one bit per byte.
struct Bits32 {
  std::uint32_t jis7;
  std::uint32_t lead;
};

VEXLO_WIDE Bits32 classify32(const unsigned char* p) {
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i left_out =
      _mm256_or_si256(_mm256_or_si256(equal(c, '#'), equal(c, '.')), equal(c, '`'));
  const __m256i jis7 = _mm256_andnot_si256(left_out, between(c, 0x21, 0x7E));
  const __m256i lead = _mm256_or_si256(_mm256_andnot_si256(equal(c, 0x98), between(c, 0x89, 0x9F)),
                                       between(c, 0xE0, 0xE9));
  return {static_cast<std::uint32_t>(_mm256_movemask_epi8(jis7)),
          static_cast<std::uint32_t>(_mm256_movemask_epi8(lead))};
}

}  // namespace

bool nonkana_wide_available() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
}

__attribute__((target("avx2,bmi,bmi2"))) bool decode_nonkana_wide(std::string_view line,
                                                                  NonKanaRecord& record) {
  if (line.size() < k_nonkana_line) return false;
  // Read in place: the last 32 bytes loaded are bytes 47-78, whose bits
  // for 64-78 are moved down to the second word.
  const auto* c = reinterpret_cast<const unsigned char*>(line.data());
  constexpr std::size_t k_last_load = k_nonkana_line - 32;
  const Bits32 b0 = classify32(c);
  const Bits32 b1 = classify32(c + 32);
  const Bits32 b2 = classify32(c + k_last_load);
  const LineBits jis7{b0.jis7 | std::uint64_t{b1.jis7} << 32, b2.jis7 >> (64 - k_last_load)};
  const LineBits lead{b0.lead | std::uint64_t{b1.lead} << 32, b2.lead >> (64 - k_last_load)};
  const Starts starts = find_starts(jis7, lead);
  // With the starts known the steps are independent: each start comes out
  // of the mask by a count of trailing zeros, and no step's look-up waits
  // on the step before, as in the walk's "pos += length[pos]". Each
  // step's two digits first, then the trails of the three-byte steps (a
  // fifth of them or so) on their own, rather than a trail written and
  // overwritten at every step.
  const PairTable& pairs = pair_table();
  unsigned char digits[k_padded] = {};
  for (std::uint64_t m = starts.lo; m != 0; m &= m - 1)
    put_pair(pairs, c, digits, static_cast<std::size_t>(std::countr_zero(m)));
  for (std::uint64_t m = starts.hi; m != 0; m &= m - 1)
    put_pair(pairs, c, digits, 64 + static_cast<std::size_t>(std::countr_zero(m)));
  const LineBits three = threes(starts, jis7, lead);
  for (std::uint64_t m = three.lo; m != 0; m &= m - 1)
    put_trail(c, digits, static_cast<std::size_t>(std::countr_zero(m)));
  for (std::uint64_t m = three.hi; m != 0; m &= m - 1)
    put_trail(c, digits, 64 + static_cast<std::size_t>(std::countr_zero(m)));
  unsigned bad = k_jis7_values[c[0]] == k_not_in_alphabet;
  put_tail(c, digits, starts.end, bad);
  // Eight digits to 56 bits by one bit extraction: finish_line's loop with
  // another join, written out here because the instruction may only be
  // inlined into a function compiled for it.
  constexpr std::size_t k_groups = 10;
  unsigned char bytes[k_groups * 7 + 8];
  std::uint64_t seen = 0;
  for (std::size_t g = 0; g < k_groups; ++g) {
    const std::uint64_t eight = load_le64(digits + 1 + 8 * g);
    seen |= eight;
    store_le64(bytes + 7 * g, _pext_u64(eight, 0x7F7F7F7F7F7F7F7F));
  }
  return put_record(bad, seen, c, bytes, record);
}

#else

bool nonkana_wide_available() { return false; }

bool decode_nonkana_wide(std::string_view line, NonKanaRecord& record) {
  return decode_nonkana_walk(line, record);
}

#endif

}  // namespace ish
