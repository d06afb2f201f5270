#include "ish/log_lines.h"

#include <algorithm>
#include <cstring>

namespace ish {

namespace {

inline bool is_dropped(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

bool LogLines::next(std::string_view& line) {
  while (m_pos < m_text.size()) {
    const unsigned char* start = m_text.data() + m_pos;
    const std::size_t left = m_text.size() - m_pos;
    const void* lf = std::memchr(start, '\n', left);
    const std::size_t length = lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - start) : left;
    m_pos += lf ? length + 1 : length;

    // Most lines are clean in their first bytes: hand them over in place.
    const std::size_t head = std::min(length, k_kept_bytes);
    const unsigned char* dirty = std::find_if(start, start + head, is_dropped);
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
