#pragma once
// Whether a line holds a "!" or a "#", the first byte of every header (and
// of the numeric entity "&#33;" of which a web page's reading makes a "!"):
// a line with neither holds no header of any kind, in any reading. Found
// sixteen bytes at a time and inline, since nearly every line of a log is
// looked at for them once its record was taken.

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ish::lines {

inline bool has_header_mark(const char* p, std::size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i bang = _mm_set1_epi8('!');
    const __m128i hash = _mm_set1_epi8('#');
    const auto marks = [&](std::size_t at) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      return _mm_or_si128(_mm_cmpeq_epi8(x, bang), _mm_cmpeq_epi8(x, hash));
    };
    // The last bytes in a block that overlaps the one before.
    __m128i found = marks(n - 16);
    for (std::size_t at = 0; at + 16 < n; at += 16) found = _mm_or_si128(found, marks(at));
    return _mm_movemask_epi8(found) != 0;
  }
#endif
  return std::memchr(p, '!', n) || std::memchr(p, '#', n);
}

}  // namespace ish::lines
