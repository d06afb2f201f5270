#include "lha/buffered_archive_bytes.h"

#include <algorithm>
#include <cstring>

namespace lha {

bool BufferedArchiveBytes::read_at(std::uint64_t offset, unsigned char* into, std::size_t count) {
  const std::uint64_t size = m_file.size();
  if (offset > size || count > size - offset) return false;
  if (count >= k_window / 2) return m_file.read_at(offset, into, count);
  if (offset < m_start || offset + count > m_start + m_window.size()) {
    const std::size_t fill =
        static_cast<std::size_t>(std::min<std::uint64_t>(k_window, size - offset));
    m_window.resize(fill);
    if (!m_file.read_at(offset, m_window.data(), fill)) {
      m_window.clear();
      return false;
    }
    m_start = offset;
  }
  if (count > 0) std::memcpy(into, m_window.data() + (offset - m_start), count);
  return true;
}

}  // namespace lha
