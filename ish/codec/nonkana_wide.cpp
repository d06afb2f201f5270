// The non-kana line decoder in vector registers, for processors with AVX2
// (picked at run time): every byte's digit is worked out for all 80
// positions at once, as a step start, as a step's second byte and as a
// trail, and the step starts (found as in the mask form) choose among them.
// No loop over the steps and no digits through memory.

#include <cstdint>

#include "ish/codec/nonkana_forms.h"
#include "ish/codec/nonkana_parts.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VEXLO_WIDE_NONKANA 1
#include <immintrin.h>
#endif

namespace ish {

using namespace nonkana_detail;

#ifdef VEXLO_WIDE_NONKANA

#define VEXLO_WIDE __attribute__((target("avx2"), always_inline)) inline

namespace {

constexpr int k_blocks = 5;  // bytes 0-79, sixteen to a block

VEXLO_WIDE __m128i byte_set(int v) { return _mm_set1_epi8(static_cast<char>(v)); }
VEXLO_WIDE __m128i at_least(__m128i c, int v) {
  return _mm_cmpeq_epi8(_mm_max_epu8(c, byte_set(v)), c);
}
VEXLO_WIDE __m128i at_most(__m128i c, int v) {
  return _mm_cmpeq_epi8(_mm_min_epu8(c, byte_set(v)), c);
}
VEXLO_WIDE __m128i equal(__m128i c, int v) { return _mm_cmpeq_epi8(c, byte_set(v)); }
VEXLO_WIDE __m128i between(__m128i c, int first, int last) {
  return _mm_and_si128(at_least(c, first), at_most(c, last));
}

// What each of 16 bytes is in every alphabet a step uses: a mask of the
// bytes in it (all ones) and the byte's index there. The indices count the
// bytes below that are left out of the alphabet's range, by adding the
// all-ones (-1) masks of the comparisons.
struct Classes {
  __m128i jis7;  // a jis7 symbol
  __m128i j7;    // its index
  __m128i lead;  // a LEAD byte
  __m128i ld;    // its index
  __m128i nk;    // NK index (valid where jis7 | lead)
  __m128i sj2;   // an SJ2 symbol
  __m128i s2;    // its index
};

VEXLO_WIDE Classes classify(__m128i c) {
  Classes k;
  const __m128i left_out = _mm_or_si128(_mm_or_si128(equal(c, '#'), equal(c, '.')), equal(c, '`'));
  k.jis7 = _mm_andnot_si128(left_out, between(c, 0x21, 0x7E));
  k.j7 = _mm_sub_epi8(c, byte_set(0x21));
  k.j7 = _mm_add_epi8(k.j7, _mm_add_epi8(at_least(c, '#' + 1), at_least(c, '.' + 1)));
  k.j7 = _mm_add_epi8(k.j7, at_least(c, '`' + 1));
  const __m128i low_leads = _mm_andnot_si128(equal(c, 0x98), between(c, 0x89, 0x9F));
  const __m128i high_leads = between(c, 0xE0, 0xE9);
  k.lead = _mm_or_si128(low_leads, high_leads);
  const __m128i low_ld = _mm_add_epi8(_mm_sub_epi8(c, byte_set(0x89)), at_least(c, 0x99));
  const __m128i high_ld = _mm_sub_epi8(c, byte_set(0xE0 - 22));
  k.ld = _mm_blendv_epi8(high_ld, low_ld, low_leads);
  k.nk = _mm_blendv_epi8(_mm_add_epi8(k.ld, byte_set(91)), k.j7, k.jis7);
  const __m128i gaps = _mm_or_si128(_mm_or_si128(equal(c, 0x60), equal(c, 0x7F)), equal(c, 0xA0));
  k.sj2 = _mm_andnot_si128(gaps, between(c, 0x40, 0xF8));
  k.s2 = _mm_add_epi8(_mm_sub_epi8(c, byte_set(0x40)), at_least(c, 0x61));
  k.s2 = _mm_add_epi8(k.s2, _mm_add_epi8(at_least(c, 0x80), at_least(c, 0xA1)));
  return k;
}

// The 14-bit value of a step that would start at each of 16 bytes (`here`
// the first bytes, `next` the second), as its two digits, and a mask of
// the starts that do not decode.
struct Steps {
  __m128i low;   // value bits 0-6
  __m128i high;  // value bits 7-13
  __m128i bad;
};

VEXLO_WIDE __m128i widen_low(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
VEXLO_WIDE __m128i widen_high(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }

VEXLO_WIDE Steps step_values(const Classes& here, const Classes& next) {
  // After a jis7 symbol a: 123 * a + NK; after a lead byte: 91 * 123 +
  // 182 * lead + SJ2. Chosen per byte first, so one multiply serves both.
  const __m128i factor = _mm_blendv_epi8(byte_set(182), byte_set(123), here.jis7);
  const __m128i index = _mm_blendv_epi8(here.ld, here.j7, here.jis7);
  const __m128i second = _mm_blendv_epi8(next.s2, next.nk, here.jis7);
  const __m128i base = _mm_andnot_si128(_mm_unpacklo_epi8(here.jis7, here.jis7),
                                        _mm_set1_epi16(static_cast<short>(k_pair_values)));
  const __m128i base_high = _mm_andnot_si128(_mm_unpackhi_epi8(here.jis7, here.jis7),
                                             _mm_set1_epi16(static_cast<short>(k_pair_values)));
  const __m128i v0 = _mm_add_epi16(
      _mm_add_epi16(_mm_mullo_epi16(widen_low(index), widen_low(factor)), widen_low(second)), base);
  const __m128i v1 = _mm_add_epi16(
      _mm_add_epi16(_mm_mullo_epi16(widen_high(index), widen_high(factor)), widen_high(second)),
      base_high);
  const __m128i seven = _mm_set1_epi16(0x7F);
  Steps s;
  s.low = _mm_packus_epi16(_mm_and_si128(v0, seven), _mm_and_si128(v1, seven));
  s.high = _mm_packus_epi16(_mm_and_si128(_mm_srli_epi16(v0, 7), seven),
                            _mm_and_si128(_mm_srli_epi16(v1, 7), seven));
  const __m128i in_range =
      _mm_packs_epi16(_mm_cmpeq_epi16(_mm_srli_epi16(v0, 14), _mm_setzero_si128()),
                      _mm_cmpeq_epi16(_mm_srli_epi16(v1, 14), _mm_setzero_si128()));
  const __m128i lead_ok =
      _mm_and_si128(_mm_and_si128(here.lead, at_most(here.ld, k_lead_pairs - 1)),
                    _mm_and_si128(next.sj2, in_range));
  const __m128i jis7_ok = _mm_and_si128(here.jis7, _mm_or_si128(next.jis7, next.lead));
  s.bad = _mm_xor_si128(_mm_or_si128(jis7_ok, lead_ok), byte_set(0xFF));
  return s;
}

// Sixteen bits of a mask as sixteen bytes of all ones or zeros.
VEXLO_WIDE __m128i expand_bits(unsigned bits) {
  const __m128i spread =
      _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)),
                       _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
  const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  return _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
}

VEXLO_WIDE unsigned block_bits(std::uint64_t lo, std::uint64_t hi, int k) {
  return static_cast<unsigned>((k < 4 ? lo >> (16 * k) : hi) & 0xFFFF);
}

// Sixteen 7-bit digits as 14 bytes (the last two of the block 0): the
// join of the portable form, on each 64-bit half, then the seven bytes of
// each half moved together.
VEXLO_WIDE __m128i join_block(__m128i x) {
  x = _mm_or_si128(_mm_and_si128(x, _mm_set1_epi64x(0x007F007F007F007F)),
                   _mm_srli_epi64(_mm_and_si128(x, _mm_set1_epi64x(0x7F007F007F007F00)), 1));
  x = _mm_or_si128(_mm_and_si128(x, _mm_set1_epi64x(0x00003FFF00003FFF)),
                   _mm_srli_epi64(_mm_and_si128(x, _mm_set1_epi64x(0x3FFF00003FFF0000)), 2));
  x = _mm_or_si128(_mm_and_si128(x, _mm_set1_epi64x(0x000000000FFFFFFF)),
                   _mm_srli_epi64(_mm_and_si128(x, _mm_set1_epi64x(0x0FFFFFFF00000000)), 4));
  return _mm_shuffle_epi8(x, _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, -1, -1));
}

}  // namespace

bool nonkana_wide_available() { return __builtin_cpu_supports("avx2"); }

__attribute__((target("avx2"))) bool decode_nonkana_wide(std::string_view line,
                                                         NonKanaRecord& record) {
  if (line.size() < k_nonkana_line) return false;
  const auto* c = reinterpret_cast<const unsigned char*>(line.data());
  // The line in five blocks, read in place: the last is bytes 63-78 moved
  // down one, so byte 79 is 0. Each block's next bytes come from it and
  // the block after.
  __m128i bytes[k_blocks + 1];
  for (int k = 0; k < 4; ++k)
    bytes[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 16 * k));
  bytes[4] = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 63)), 1);
  bytes[5] = _mm_setzero_si128();
  Classes here[k_blocks];
  for (int k = 0; k < k_blocks; ++k) here[k] = classify(bytes[k]);
  std::uint64_t jis7_bits[2] = {0, 0};
  std::uint64_t lead_bits[2] = {0, 0};
  for (int k = 0; k < k_blocks; ++k) {
    const auto j =
        static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(here[k].jis7)));
    const auto l =
        static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(here[k].lead)));
    jis7_bits[k / 4] |= j << (16 * (k % 4));
    lead_bits[k / 4] |= l << (16 * (k % 4));
  }
  const Starts starts = find_starts({jis7_bits[0], jis7_bits[1]}, {lead_bits[0], lead_bits[1]});
  // A step's second bytes are the bytes after its start, its trail the
  // bytes two after a start whose step has three (where the second byte is
  // a lead byte after a jis7 symbol).
  const std::uint64_t three_lo =
      starts.lo & jis7_bits[0] & ((lead_bits[0] >> 1) | (lead_bits[1] << 63));
  const std::uint64_t three_hi = starts.hi & jis7_bits[1] & (lead_bits[1] >> 1);
  const std::uint64_t second_lo = starts.lo << 1;
  const std::uint64_t second_hi = starts.hi << 1 | starts.lo >> 63;
  const std::uint64_t trail_lo = three_lo << 2;
  const std::uint64_t trail_hi = three_hi << 2 | three_lo >> 62;
  unsigned tail_bad = k_jis7_values[c[0]] == k_not_in_alphabet;
  const std::uint32_t tail = tail_digits(c, starts.end, tail_bad);
  __m128i digits[k_blocks + 1];
  __m128i bad = _mm_setzero_si128();
  __m128i last_high = _mm_setzero_si128();
  for (int k = 0; k < k_blocks; ++k) {
    const __m128i next_bytes = _mm_alignr_epi8(bytes[k + 1], bytes[k], 1);
    const Steps s = step_values(here[k], classify(next_bytes));
    // The high digit belongs one byte on: this block's moved up one, the
    // last byte of the block before at the front.
    const __m128i high = _mm_alignr_epi8(s.high, last_high, 15);
    last_high = s.high;
    const __m128i is_start = expand_bits(block_bits(starts.lo, starts.hi, k));
    const __m128i is_second = expand_bits(block_bits(second_lo, second_hi, k));
    const __m128i is_trail = expand_bits(block_bits(trail_lo, trail_hi, k));
    const __m128i trail_bad =
        _mm_xor_si128(_mm_and_si128(here[k].sj2, at_most(here[k].s2, 127)), byte_set(0xFF));
    digits[k] =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(is_start, s.low), _mm_and_si128(is_second, high)),
                     _mm_and_si128(is_trail, here[k].s2));
    bad = _mm_or_si128(
        bad, _mm_or_si128(_mm_and_si128(is_start, s.bad), _mm_and_si128(is_trail, trail_bad)));
  }
  if (tail_bad | !_mm_testz_si128(bad, bad)) return false;
  // Bytes 77 and 78 (13 and 14 of the last block): the tail's digits where
  // the steps left them to the tail.
  const __m128i tail_place = expand_bits(0x6000u & ~0u << (starts.end - 64));
  const __m128i tail_digit = _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(tail)), 13);
  digits[4] =
      _mm_or_si128(_mm_andnot_si128(tail_place, digits[4]), _mm_and_si128(tail_place, tail_digit));
  digits[5] = _mm_setzero_si128();
  // Digits 1-80 in blocks of sixteen, 14 bytes of the record each.
  unsigned char packed[k_blocks * 14 + 2];
  for (int k = 0; k < k_blocks; ++k) {
    const __m128i from_one = _mm_alignr_epi8(digits[k + 1], digits[k], 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(packed + 14 * k), join_block(from_one));
  }
  record[0] = k_jis7_values[c[0]];
  std::memcpy(record.data() + 1, packed, k_stream_bytes);
  return true;
}

#else

bool nonkana_wide_available() { return false; }

bool decode_nonkana_wide(std::string_view line, NonKanaRecord& record) {
  return decode_nonkana_masks(line, record);
}

#endif

}  // namespace ish
