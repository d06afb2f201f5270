#include "ishformat/lines/log_lines.h"

#include <algorithm>
#include <cstring>

#include "ishformat/lines/control_bytes.h"
#include "ishformat/lines/record_returns.h"

namespace ish::lines {

bool LogLines::next(std::string_view& line) {
  if (m_cr_only) return next_at_cr(line);
  while (m_pos < m_text.size()) {
    const unsigned char* start = m_text.data() + m_pos;
    const std::size_t left = m_text.size() - m_pos;
    m_begin = m_pos;
    // Nearly every line is clean up to its LF or CR LF: one scan for the
    // first dropped byte then finds both its end and that it is clean.
    const std::size_t stop = first_dropped(start, left);
    std::size_t ending = 0;  // the bytes of a clean line's LF or CR LF
    if (stop < left && start[stop] == '\n') {
      ending = 1;
    } else if (stop + 1 < left && start[stop] == '\r' && start[stop + 1] == '\n') {
      ending = 2;
    }
    m_clean_line = ending != 0;
    if (ending) {
      m_end = m_pos + stop + ending - 1;
      m_pos += stop + ending;
      if (stop == 0) continue;
      line = std::string_view(reinterpret_cast<const char*>(start), std::min(stop, k_kept_bytes));
      return true;
    }
    const void* lf = std::memchr(start, '\n', left);
    std::size_t length =
        lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - start) : left;
    // A lone CR beside a whole encoded line ends the line before its LF.
    const std::string_view chars(reinterpret_cast<const char*>(m_text.data()), m_text.size());
    const std::size_t cut = record_return_end(chars, m_pos, m_pos + stop, m_pos + length) - m_pos;
    if (cut < length) {
      m_end = m_pos + cut;
      m_pos += cut + 1;
      length = cut;
      m_clean_line = first_dropped(start, length) == length;
    } else {
      m_end = m_pos + length;
      m_pos += lf ? length + 1 : length;
    }

    // Most lines are clean in their first bytes: hand them over in place.
    const std::size_t head = std::min(length, k_kept_bytes);
    const unsigned char* dirty = start + first_dropped(start, head);
    if (dirty == start + head) {
      if (head == 0) continue;
      line = std::string_view(reinterpret_cast<const char*>(start), head);
      return true;
    }
    // The runs between the dropped bytes, copied a run at a time.
    std::size_t kept = static_cast<std::size_t>(dirty - start);
    std::memcpy(m_clean, start, kept);
    for (std::size_t at = kept + 1; at < length && kept < k_kept_bytes;) {
      const std::size_t run = std::min(first_dropped(start + at, length - at), k_kept_bytes - kept);
      std::memcpy(m_clean + kept, start + at, run);
      kept += run;
      at += run + 1;  // past the dropped byte
    }
    if (kept == 0) continue;
    line = std::string_view(m_clean, kept);
    return true;
  }
  return false;
}

std::size_t LogLines::first_kept() const {
  std::size_t at = m_begin;
  while (at < m_end && is_dropped(m_text[at])) ++at;
  return at;
}

// Lines end at CR or LF: each is a line of its own, CR LF an empty one
// between them.
bool LogLines::next_at_cr(std::string_view& line) {
  while (m_pos < m_text.size()) {
    const unsigned char* start = m_text.data() + m_pos;
    const std::size_t left = m_text.size() - m_pos;
    m_begin = m_pos;
    std::size_t length = first_dropped(start, left);
    const bool clean = length == left || start[length] == '\r' || start[length] == '\n';
    if (!clean) {
      length = 0;
      while (length < left && start[length] != '\r' && start[length] != '\n') ++length;
    }
    m_end = m_pos + length;
    m_pos += length < left ? length + 1 : length;
    m_clean_line = clean;
    std::size_t kept = 0;
    if (clean) {
      kept = std::min(length, k_kept_bytes);
      line = std::string_view(reinterpret_cast<const char*>(start), kept);
    } else {
      for (std::size_t i = 0; i < length && kept < k_kept_bytes; ++i) {
        if (!is_dropped(start[i])) m_clean[kept++] = static_cast<char>(start[i]);
      }
      line = std::string_view(m_clean, kept);
    }
    if (kept > 0) return true;
  }
  return false;
}

}  // namespace ish::lines
