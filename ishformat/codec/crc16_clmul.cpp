#include "ishformat/codec/crc16_forms.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ISH_CRC16_CLMUL 1
#include <immintrin.h>
#endif

#include <array>

namespace ish {

#if defined(ISH_CRC16_CLMUL)

namespace {

// Polynomials over GF(2) as integers: bit i is the coefficient of x^i. Bytes
// taken most significant bit first are the polynomial whose highest term is
// their first bit; the register after them, started from zero, is that
// polynomial times x^16, mod P.
constexpr std::uint32_t k_poly = 0x11021;  // P = x^16 + x^12 + x^5 + 1

// x^k mod P.
constexpr std::uint64_t x_power_mod(unsigned k) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < k; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= k_poly;
  }
  return r;
}

// floor(x^80 / P) less its leading term x^64, for the reduction at the end:
// long division one quotient bit at a time from x^64 down, `window` holding
// the 17 bits of the dividend that the next bit is decided on.
constexpr std::uint64_t barrett_mu_low() {
  std::uint32_t window = 0x10000;  // the bits x^80 .. x^64 of x^80
  std::uint64_t quotient = 0;
  for (int k = 64; k >= 0; --k) {
    if (window & 0x10000) {
      window ^= k_poly;
      if (k < 64) quotient |= std::uint64_t{1} << k;
    }
    window <<= 1;
  }
  return quotient;
}

// A 128-bit value times x^shift, folded to fewer than 80 bits that are the
// same mod P: its low half times x^shift mod P, its high half times
// x^(shift + 64) mod P. Kept as the two halves of one vector.
using FoldConstants = std::array<std::uint64_t, 2>;

constexpr FoldConstants fold_constants(unsigned shift) {
  return {x_power_mod(shift), x_power_mod(shift + 64)};
}

// Four blocks a step: the running value moves 512 bits, the three blocks
// after the first of the step 384, 256 and 128.
alignas(16) constexpr std::array<FoldConstants, 4> k_step = {
    fold_constants(128), fold_constants(256), fold_constants(384), fold_constants(512)};

// The last blocks: k_last[j] for the block j blocks before the end, also
// times x^16, the register's degree, so that the sum is the register to be
// reduced.
alignas(16) constexpr std::array<FoldConstants, 5> k_last = {
    fold_constants(16), fold_constants(128 + 16), fold_constants(256 + 16),
    fold_constants(384 + 16), fold_constants(512 + 16)};

// k_front[n - 1] takes the 16 bytes at a pointer to the polynomial of their
// first n bytes: byte order reversed, so that the first is the highest, and
// the others cleared. k_front[15] is the plain reversal.
using Shuffle = std::array<unsigned char, 16>;

constexpr std::array<Shuffle, 16> make_front() {
  std::array<Shuffle, 16> masks{};
  for (unsigned n = 1; n <= 16; ++n) {
    for (unsigned j = 0; j < 16; ++j)
      masks[n - 1][j] = j < n ? static_cast<unsigned char>(n - 1 - j) : 0x80;
  }
  return masks;
}

alignas(16) constexpr std::array<Shuffle, 16> k_front = make_front();

__attribute__((target("pclmul,ssse3"))) inline __m128i load(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

// The 16 bytes at p, `meet` XORed into them, shuffled by `shuffle`.
__attribute__((target("pclmul,ssse3"))) inline __m128i block_at(const unsigned char* p,
                                                                __m128i shuffle, __m128i meet) {
  return _mm_shuffle_epi8(_mm_xor_si128(load(p), meet), shuffle);
}

// v times the power of x that `k` holds, in fewer than 80 bits.
__attribute__((target("pclmul,ssse3"))) inline __m128i fold(__m128i v, const FoldConstants& k) {
  const __m128i c = load(k.data());
  return _mm_xor_si128(_mm_clmulepi64_si128(v, c, 0x00), _mm_clmulepi64_si128(v, c, 0x11));
}

// t mod P, for t below x^80, by Barrett reduction: with mu = floor(x^80 / P),
// the quotient floor(t / P) is exactly floor(floor(t / x^16) * mu / x^64).
__attribute__((target("pclmul,ssse3"))) inline std::uint16_t reduce(__m128i t) {
  const __m128i mu_low = _mm_set_epi64x(0, static_cast<long long>(barrett_mu_low()));
  const __m128i poly_low = _mm_cvtsi32_si128(k_poly & 0xFFFF);
  const __m128i u = _mm_srli_si128(t, 2);  // below x^64
  // u * mu / x^64 with mu's leading term x^64 taken apart: u plus the high
  // half of u * (mu - x^64).
  const __m128i q = _mm_xor_si128(u, _mm_srli_si128(_mm_clmulepi64_si128(u, mu_low, 0x00), 8));
  // t - q * P, of which only the low 16 bits are wanted; q * x^16 has none.
  const __m128i rest = _mm_xor_si128(t, _mm_clmulepi64_si128(q, poly_low, 0x00));
  return static_cast<std::uint16_t>(_mm_cvtsi128_si32(rest));
}

// n >= 16. Shaped for the 61-71 bytes of a line's record as much as for
// files: the last (up to five) blocks are multiplied each by its own power
// of x, all at once, so that a short input waits on one multiplication and
// the reduction, not on a chain of multiplications a block.
__attribute__((target("pclmul,ssse3"))) std::uint16_t crc16_blocks(std::uint16_t reg,
                                                                   const unsigned char* p,
                                                                   std::size_t n) {
  const __m128i reverse = load(k_front[15].data());
  // The first block holds 1 to 16 bytes, so that the rest is whole blocks;
  // it is taken as if zeros came before it, which leave a register from
  // zero at zero. The register meets the first two data bytes instead; when
  // the first block holds one byte, the second is in the next block.
  const std::size_t first = (n - 1) % 16 + 1;
  const __m128i meet_first = _mm_cvtsi32_si128((reg >> 8) | (reg & 0xFF) << 8);
  __m128i meet_next = _mm_cvtsi32_si128(first == 1 ? reg & 0xFF : 0);
  __m128i acc = block_at(p, load(k_front[first - 1].data()), meet_first);
  p += first;
  std::size_t blocks = (n - first) / 16;

  // acc * x^512 + b1 * x^384 + b2 * x^256 + b3 * x^128 + b4: the products do
  // not wait on each other, so a step waits on one multiplication, not four.
  while (blocks > 4) {
    const __m128i b1 = block_at(p, reverse, meet_next);
    meet_next = _mm_setzero_si128();
    const __m128i b2 = block_at(p + 16, reverse, meet_next);
    const __m128i b3 = block_at(p + 32, reverse, meet_next);
    const __m128i b4 = block_at(p + 48, reverse, meet_next);
    acc = _mm_xor_si128(_mm_xor_si128(fold(acc, k_step[3]), fold(b1, k_step[2])),
                        _mm_xor_si128(_mm_xor_si128(fold(b2, k_step[1]), fold(b3, k_step[0])), b4));
    p += 64;
    blocks -= 4;
  }

  __m128i t = fold(acc, k_last[blocks]);
  for (std::size_t left = blocks; left > 0; --left, p += 16) {
    t = _mm_xor_si128(t, fold(block_at(p, reverse, meet_next), k_last[left - 1]));
    meet_next = _mm_setzero_si128();
  }
  return reduce(t);
}

}  // namespace

bool crc16_clmul_usable() {
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}

std::uint16_t crc16_update_clmul(std::uint16_t reg, std::span<const unsigned char> data) {
  if (data.size() < 16) return crc16_update_table(reg, data);
  return crc16_blocks(reg, data.data(), data.size());
}

#else

bool crc16_clmul_usable() { return false; }

std::uint16_t crc16_update_clmul(std::uint16_t reg, std::span<const unsigned char> data) {
  return crc16_update_table(reg, data);
}

#endif

}  // namespace ish
