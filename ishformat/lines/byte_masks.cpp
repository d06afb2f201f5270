#include "ishformat/lines/byte_masks.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ishformat/lines/alphabet_runs.h"

namespace ish::lines {

namespace {

constexpr std::uint32_t k_block_bits = 0xFFFF;

// Calls `block(x, at)` for each block of sixteen bits of the `n` bytes at
// `p` (16 <= n <= k_masked_bytes): `x` holds the sixteen bytes whose bits
// are the block at byte `at`, from which bit `shift` on is kept (a short
// last block is loaded overlapping the one before).
#if defined(__SSE2__)
template <typename Block>
void for_each_block(const char* p, std::size_t n, Block&& block) {
  std::size_t at = 0;
  for (; at + 16 <= n; at += 16)
    block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), at / 16, 0u);
  if (at < n) {
    block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), at / 16,
          static_cast<unsigned>(at - (n - 16)));
  }
}

std::uint32_t equal_bits(__m128i x, char c) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(c))));
}
#endif

// Sets bit `at` of block-wise bits held in `blocks`.
void set_bit(std::uint32_t* blocks, std::size_t at) { blocks[at / 16] |= 1u << (at % 16); }

}  // namespace

unsigned header_starts(const char* p, std::size_t n) {
  std::size_t i = 0;
  unsigned found = 0;
#if defined(__SSE2__)
  const __m128i bang = _mm_set1_epi8('!');
  const __m128i hash = _mm_set1_epi8('#');
  __m128i bangs = _mm_setzero_si128();
  __m128i hashes = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    bangs = _mm_or_si128(bangs, _mm_cmpeq_epi8(x, bang));
    hashes = _mm_or_si128(hashes, _mm_cmpeq_epi8(x, hash));
  }
  if (i < n && n >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    bangs = _mm_or_si128(bangs, _mm_cmpeq_epi8(x, bang));
    hashes = _mm_or_si128(hashes, _mm_cmpeq_epi8(x, hash));
    i = n;
  }
  if (_mm_movemask_epi8(bangs)) found |= 1;
  if (_mm_movemask_epi8(hashes)) found |= 2;
#endif
  for (; i < n; ++i) {
    if (p[i] == '!') found |= 1;
    if (p[i] == '#') found |= 2;
  }
  return found;
}

void mask_bytes(const char* p, std::size_t n, ByteMasks& out) {
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i blank = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    for_each_block(p, n, [&](__m128i x, std::size_t block, unsigned shift) {
      const std::uint32_t hash = equal_bits(x, '#');
      // jis7: 0x21-0x7E (signed compares: bytes from 0x80 up are
      // negative), without "#", "." and the grave accent.
      const __m128i in_range = _mm_and_si128(_mm_cmpgt_epi8(x, blank), _mm_cmplt_epi8(x, del));
      const std::uint32_t jis7 = static_cast<std::uint32_t>(_mm_movemask_epi8(in_range)) &
                                 ~(hash | equal_bits(x, '.') | equal_bits(x, '`'));
      out.bang.put(block, equal_bits(x, '!') >> shift);
      out.hash.put(block, hash >> shift);
      out.high.put(block, static_cast<std::uint32_t>(_mm_movemask_epi8(x)) >> shift);
      out.not_jis7.put(block, (~jis7 & k_block_bits) >> shift);
    });
    return;
  }
#endif
  std::uint32_t bang[ByteBits::k_blocks] = {};
  std::uint32_t hash[ByteBits::k_blocks] = {};
  std::uint32_t high[ByteBits::k_blocks] = {};
  std::uint32_t not_jis7[ByteBits::k_blocks] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '!') set_bit(bang, i);
    if (c == '#') set_bit(hash, i);
    if (c >= 0x80) set_bit(high, i);
    if (!jis7_bytes()[c]) set_bit(not_jis7, i);
  }
  for (std::size_t block = 0; block < ByteBits::k_blocks; ++block) {
    out.bang.put(block, bang[block]);
    out.hash.put(block, hash[block]);
    out.high.put(block, high[block]);
    out.not_jis7.put(block, not_jis7[block]);
  }
}

void mask_markup(const char* p, std::size_t n, MarkupMasks& out) {
#if defined(__SSE2__)
  if (n >= 16) {
    for_each_block(p, n, [&](__m128i x, std::size_t block, unsigned shift) {
      out.amp.put(block, equal_bits(x, '&') >> shift);
      out.semi.put(block, equal_bits(x, ';') >> shift);
      out.lt.put(block, equal_bits(x, '<') >> shift);
      out.gt.put(block, equal_bits(x, '>') >> shift);
    });
    return;
  }
#endif
  std::uint32_t amp[ByteBits::k_blocks] = {};
  std::uint32_t semi[ByteBits::k_blocks] = {};
  std::uint32_t lt[ByteBits::k_blocks] = {};
  std::uint32_t gt[ByteBits::k_blocks] = {};
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '&') set_bit(amp, i);
    if (p[i] == ';') set_bit(semi, i);
    if (p[i] == '<') set_bit(lt, i);
    if (p[i] == '>') set_bit(gt, i);
  }
  for (std::size_t block = 0; block < ByteBits::k_blocks; ++block) {
    out.amp.put(block, amp[block]);
    out.semi.put(block, semi[block]);
    out.lt.put(block, lt[block]);
    out.gt.put(block, gt[block]);
  }
}

}  // namespace ish::lines
