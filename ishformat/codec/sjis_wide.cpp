#include "ishformat/codec/sjis_wide.h"

#include "ishformat/codec/alphabets.h"
#include "ishformat/codec/bit_stream.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ISH_SJIS_WIDE 1
#endif

namespace ish {

namespace {

// A byte's digit and its checks, each a look-up by one nibble, so that 32
// bytes take one shuffle per table. The low nibble falls in one of seven
// cells (0, 1-6, 7, 8, 9, A-E, F), a bit each; a table by the high nibble
// gives the cells its row's bytes are marked in (not in the alphabet, a
// lead byte), so a byte is marked where the two share a bit. tables_match
// holds them to the alphabets at compile time.
using NibbleTable = unsigned char[16];

constexpr NibbleTable k_low_cells = {0x01, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x04,
                                     0x08, 0x10, 0x20, 0x20, 0x20, 0x20, 0x20, 0x40};
constexpr unsigned char k_all = 0x7F;
// Not in SJ1 (the normal state): 00-26, 60, 7F-88, 98, A0, EA-FF.
constexpr NibbleTable k_normal_bad = {k_all, k_all, 0x03, 0, 0, 0, 0x01, 0x40,
                                      0x0F,  0x08,  0x01, 0, 0, 0, 0x60, k_all};
// Not in SJ2 (the trail state): 00-3F, 60, 7F, A0, F9-FF.
constexpr NibbleTable k_trail_bad = {k_all, k_all, k_all, k_all, 0, 0, 0x01, 0x40,
                                     0,     0,     0x01,  0,     0, 0, 0,    0x70};
// Lead bytes: 80-9F, E0-E9.
constexpr NibbleTable k_lead = {0, 0, 0, 0, 0, 0, 0, 0, k_all, k_all, 0, 0, 0, 0, 0x1F, 0};
// The digit is the byte less this, in SJ1 and SJ2 alike (SJ2 has no byte
// below 0x40), but for 0x30, which SJ1 puts 80 below the rest of its row.
constexpr NibbleTable k_offsets = {0,    0,    0xE9, 0x8A, 0x40, 0x40, 0x41, 0x41,
                                   0x42, 0x42, 0x43, 0x43, 0x43, 0x43, 0x43, 0x43};
constexpr unsigned char k_odd_one = 0x30;
constexpr unsigned char k_odd_one_below = 80;

constexpr bool cells_below_top_bit() {
  for (const unsigned char cell : k_low_cells) {
    if (cell >= 0x80) return false;
  }
  return true;
}
static_assert(cells_below_top_bit());

constexpr bool marked(const NibbleTable& high, unsigned c) {
  return (high[c >> 4] & k_low_cells[c & 15]) != 0;
}

constexpr unsigned digit(unsigned c) {
  return (c - k_offsets[c >> 4] - (c == k_odd_one ? k_odd_one_below : 0)) & 0xFF;
}

// The tables against the alphabets, byte by byte.
constexpr bool tables_match() {
  for (unsigned c = 0; c < 256; ++c) {
    if (marked(k_normal_bad, c) != (k_sj1_values[c] == k_not_in_alphabet)) return false;
    if (marked(k_trail_bad, c) != (k_sj2_values[c] == k_not_in_alphabet)) return false;
    if (!marked(k_normal_bad, c) && digit(c) != k_sj1_values[c]) return false;
    if (!marked(k_trail_bad, c) && digit(c) != k_sj2_values[c]) return false;
    if (marked(k_lead, c) != is_ish_lead_byte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}
static_assert(tables_match());

}  // namespace

#if defined(ISH_SJIS_WIDE)

namespace {

constexpr unsigned k_last_shift = 0x40;  // a lone lead byte at the end moves up by this

// What one window of 32 bytes (16 pairs) shows, bit i for its byte i.
struct WindowChecks {
  std::uint32_t leads;
  std::uint32_t normal_bad;  // not in SJ1
  std::uint32_t trail_bad;   // not in SJ2
  std::uint32_t over;        // in a pair whose value exceeds 15 bits
};

// A nibble table twice over, for the two 16-byte halves a 32-byte shuffle
// works in: one load, where a 16-byte table takes a load and an insert.
struct alignas(32) WideTable {
  unsigned char bytes[32];
};

constexpr WideTable twice(const NibbleTable& t) {
  WideTable wide{};
  for (std::size_t i = 0; i < 32; ++i) wide.bytes[i] = t[i % 16];
  return wide;
}

constexpr WideTable k_wide_low_cells = twice(k_low_cells);
constexpr WideTable k_wide_lead = twice(k_lead);
constexpr WideTable k_wide_normal_bad = twice(k_normal_bad);
constexpr WideTable k_wide_trail_bad = twice(k_trail_bad);
constexpr WideTable k_wide_offsets = twice(k_offsets);

__attribute__((target("avx2"))) inline __m256i table(const WideTable& t) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(t.bytes));
}

__attribute__((target("avx2"))) inline std::uint32_t where(const WideTable& t, __m256i high,
                                                           __m256i cells) {
  const __m256i shared = _mm256_and_si256(_mm256_shuffle_epi8(table(t), high), cells);
  // The cell bits are all below the top one: adding 0x7F sets it just where
  // a bit is shared.
  const __m256i seen = _mm256_adds_epu8(shared, _mm256_set1_epi8(0x7F));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(seen));
}

// The 16 pair values of the 32 bytes at `p`, each 182 * first + second in
// a 16-bit lane, whatever the lead state: the digit of a byte is the same in
// SJ1 and SJ2, only the checks differ, and those come back as bit masks for
// the caller to pick by state.
__attribute__((target("avx2"))) inline __m256i decode_window(const unsigned char* p,
                                                             WindowChecks& checks) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
  const __m256i cells =
      _mm256_shuffle_epi8(table(k_wide_low_cells), _mm256_and_si256(bytes, nibble));
  checks.leads = where(k_wide_lead, high, cells);
  checks.normal_bad = where(k_wide_normal_bad, high, cells);
  checks.trail_bad = where(k_wide_trail_bad, high, cells);
  __m256i digits = _mm256_sub_epi8(bytes, _mm256_shuffle_epi8(table(k_wide_offsets), high));
  const __m256i odd_one = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(k_odd_one));
  digits = _mm256_sub_epi8(digits, _mm256_and_si256(odd_one, _mm256_set1_epi8(k_odd_one_below)));
  // Digits below 256 give sums below 2^16: a value above 0x7FFF has its sign bit set.
  const __m256i firsts = _mm256_and_si256(digits, _mm256_set1_epi16(0xFF));
  const __m256i values = _mm256_add_epi16(_mm256_mullo_epi16(firsts, _mm256_set1_epi16(182)),
                                          _mm256_srli_epi16(digits, 8));
  checks.over = static_cast<std::uint32_t>(_mm256_movemask_epi8(values)) & 0xAAAAAAAA;
  return values;
}

// Sixteen 15-bit values in 16-bit lanes as four 60-bit words, four values
// each from bit 0. (Lanes of 16 bits or more give some other bits: those
// lines fail their checks.)
__attribute__((target("avx2"))) inline __m256i pack_quads(__m256i values) {
  // v0 + v1 << 16 less v1 << 15 in every 32-bit lane
  const __m256i seconds = _mm256_and_si256(_mm256_srli_epi32(values, 1),
                                           _mm256_set1_epi32(static_cast<int>(0xFFFF8000)));
  const __m256i pairs = _mm256_sub_epi32(values, seconds);
  // and w0 | w1 << 30 in every 64-bit lane
  const __m256i firsts = _mm256_and_si256(pairs, _mm256_set1_epi64x(0xFFFFFFFF));
  const __m256i moved = _mm256_and_si256(_mm256_srli_epi64(pairs, 2),
                                         _mm256_set1_epi64x(static_cast<long long>(~0ULL << 30)));
  return _mm256_or_si256(firsts, moved);
}

}  // namespace

bool sjis_wide_available() { return __builtin_cpu_supports("avx2"); }

// Three overlapping windows cover the 38 pairs without reading past the
// line: bytes 1-32, 33-64 and 45-76, the last one for its final 6 pairs.
// The lead state, the one thing that links the bytes, is found from the
// window's lead bits by trail_positions, so no step waits on the one before;
// the state then only picks which alphabet's checks count for each byte.
__attribute__((target("avx2"))) bool decode_sjis_wide(const unsigned char* c, SjisRecord& record) {
  WindowChecks w1;
  WindowChecks w2;
  WindowChecks w3;
  const __m256i v1 = decode_window(c + 1, w1);   // pairs 0-15, positions 0-31
  const __m256i v2 = decode_window(c + 33, w2);  // pairs 16-31, positions 32-63
  const __m256i v3 = decode_window(c + 45, w3);  // pairs 22-37, positions 44-75
  constexpr unsigned k_past_64 = 20;             // window 3's bit for position 64
  bool trail = false;
  const std::uint64_t trail_low = trail_positions(w1.leads | std::uint64_t{w2.leads} << 32, trail);
  const std::uint64_t trail_high = trail_positions(w3.leads >> k_past_64, trail);  // from 64
  const std::uint64_t bad_low =
      ((w1.normal_bad | std::uint64_t{w2.normal_bad} << 32) & ~trail_low) |
      ((w1.trail_bad | std::uint64_t{w2.trail_bad} << 32) & trail_low);
  const std::uint64_t bad_high =
      ((w3.normal_bad >> k_past_64) & ~trail_high) | ((w3.trail_bad >> k_past_64) & trail_high);
  const unsigned state = (trail_high >> (76 - 64)) & 1;  // of the last byte, position 76
  unsigned last = c[1 + 76];
  // In the normal state a last byte 0xC9-0xDF stands for the lead byte 0x40 below it.
  if (state == 0 && last >= 0x89 + k_last_shift && last <= 0x9F + k_last_shift)
    last -= k_last_shift;
  const unsigned last_value = state ? k_sj2_values[last] : k_sj1_values[last];
  const unsigned first = k_j8_values[c[0]];
  if (first == k_not_in_alphabet || bad_low != 0 || bad_high != 0 ||
      (w1.over | w2.over | w3.over) != 0 || last_value >= 128)
    return false;

  // Window 3's pairs 32-37 are its dwords 5-7; the last 7 bits go after them.
  __m256i tail = _mm256_permutevar8x32_epi32(v3, _mm256_setr_epi32(5, 6, 7, 7, 7, 7, 7, 7));
  tail = _mm256_blend_epi32(tail, _mm256_set1_epi32(static_cast<int>(last_value)), 0x08);
  std::uint64_t words[12];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(words), pack_quads(v1));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + 4), pack_quads(v2));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + 8), pack_quads(tail));
  put_sjis_record(first, words, record);
  return true;
}

#else

bool sjis_wide_available() { return false; }

bool decode_sjis_wide(const unsigned char* line, SjisRecord& record) {
  return decode_sjis_plain(line, record);
}

#endif

}  // namespace ish
