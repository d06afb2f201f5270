#pragma once
// The bytes a reading of a log drops wherever they stand: every byte below
// 0x20 (CR, TAB, ESC, Ctrl-Z, line noise) and 0x7F. Found sixteen or eight
// bytes at a time, since nearly every line of a log is looked at for them;
// defined here so that the line cutting's loop keeps it inline.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ish::lines {

inline bool is_dropped(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The index of the first dropped byte among the `n` at `p`, or n.
#if defined(__SSE2__)
// Sixteen bytes at a time: x < 0x20 (unsigned) is min(x, 0x1F) == x.
inline std::size_t first_dropped(const unsigned char* p, std::size_t n) {
  const __m128i below = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hit =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, below), x), _mm_cmpeq_epi8(x, del));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
  while (i < n && !is_dropped(p[i])) ++i;
  return i;
}
#else
// Eight bytes at a time: a byte below 0x20 or equal to 0x7F sets its top
// bit in the test word (bytes from 0x80 up never do).
inline std::size_t first_dropped(const unsigned char* p, std::size_t n) {
  constexpr std::uint64_t k_ones = 0x0101010101010101;
  constexpr std::uint64_t k_highs = 0x8080808080808080;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + i, sizeof x);
    const std::uint64_t below = (x - 0x20 * k_ones) & ~x & k_highs;
    const std::uint64_t del = x ^ (0x7F * k_ones);
    const std::uint64_t is_del = (del - k_ones) & ~del & k_highs;
    if (below | is_del) break;
  }
  while (i < n && !is_dropped(p[i])) ++i;
  return i;
}
#endif

inline std::size_t first_dropped(const char* p, std::size_t n) {
  return first_dropped(reinterpret_cast<const unsigned char*>(p), n);
}

}  // namespace ish::lines
