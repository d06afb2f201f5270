#include "ish/decode/log_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ish {

namespace {

inline bool is_dropped(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Position of the first dropped byte among the `n` at `p`, or n.
#if defined(__SSE2__)
// Sixteen bytes at a time: x < 0x20 (unsigned) is min(x, 0x1F) == x.
std::size_t first_dropped(const unsigned char* p, std::size_t n) {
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
std::size_t first_dropped(const unsigned char* p, std::size_t n) {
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

}  // namespace

bool LogLines::next(std::string_view& line) {
  while (m_pos < m_text.size()) {
    const unsigned char* start = m_text.data() + m_pos;
    const std::size_t left = m_text.size() - m_pos;
    // Nearly every line is clean up to its LF or CR LF: one scan for the
    // first dropped byte then finds both its end and that it is clean.
    const std::size_t stop = first_dropped(start, left);
    std::size_t ending = 0;  // the bytes of a clean line's LF or CR LF
    if (stop < left && start[stop] == '\n') {
      ending = 1;
    } else if (stop + 1 < left && start[stop] == '\r' && start[stop + 1] == '\n') {
      ending = 2;
    }
    if (ending) {
      m_pos += stop + ending;
      if (stop == 0) continue;
      line = std::string_view(reinterpret_cast<const char*>(start), std::min(stop, k_kept_bytes));
      return true;
    }
    const void* lf = std::memchr(start, '\n', left);
    const std::size_t length =
        lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - start) : left;
    m_pos += lf ? length + 1 : length;

    // Most lines are clean in their first bytes: hand them over in place.
    const std::size_t head = std::min(length, k_kept_bytes);
    const unsigned char* dirty = start + first_dropped(start, head);
    if (dirty == start + head) {
      if (head == 0) continue;
      line = std::string_view(reinterpret_cast<const char*>(start), head);
      return true;
    }
    std::size_t kept = static_cast<std::size_t>(dirty - start);
    std::memcpy(m_clean, start, kept);
    for (const unsigned char* p = dirty; p < start + length && kept < k_kept_bytes; ++p) {
      if (!is_dropped(*p)) m_clean[kept++] = static_cast<char>(*p);
    }
    if (kept == 0) continue;
    line = std::string_view(m_clean, kept);
    return true;
  }
  return false;
}

}  // namespace ish
