#include "vexlo/text_reader.h"

#include <algorithm>
#include <cstring>

namespace vexlo {

namespace {

constexpr std::size_t k_block = 128 << 10;
constexpr char k_ctrl_z = 0x1A;

// Appends [begin, end) without its carriage returns at `out`; returns the new end.
char* copy_characters(const char* begin, const char* end, char* out) {
  while (begin != end) {
    const void* cr = std::memchr(begin, '\r', static_cast<std::size_t>(end - begin));
    const char* stop = cr ? static_cast<const char*>(cr) : end;
    out = std::copy(begin, stop, out);
    begin = cr ? stop + 1 : end;
  }
  return out;
}

}  // namespace

TextReader::TextReader(platform::ByteSource& source)
    : m_source(&source), m_buffer(new char[k_block]) {}

TextReader::TextReader(std::string_view text) : m_at_end(true) {
  // The whole text is the one window; nothing is copied.
  const void* stop = text.empty() ? nullptr : std::memchr(text.data(), k_ctrl_z, text.size());
  m_pos = text.data();
  m_end = stop ? static_cast<const char*>(stop) : text.data() + text.size();
}

bool TextReader::refill() {
  if (m_at_end) return false;
  const std::size_t got = m_source->read(m_buffer.get(), k_block);
  if (got == 0) {
    m_at_end = true;
    return false;
  }
  m_pos = m_buffer.get();
  m_end = m_pos + got;
  if (const void* stop = std::memchr(m_pos, k_ctrl_z, got)) {
    m_end = static_cast<const char*>(stop);
    m_at_end = true;
  }
  return m_pos != m_end;
}

bool TextReader::next(std::string_view& piece) {
  char* const out = m_piece.data();
  std::size_t size = 0;
  bool line_ended = false;
  while (size < k_max_piece && !line_ended) {
    if (m_pos == m_end && !refill()) break;
    // At most `room` raw bytes hold at most `room` characters.
    const std::size_t room = std::min(k_max_piece - size, static_cast<std::size_t>(m_end - m_pos));
    const void* lf = std::memchr(m_pos, '\n', room);
    const char* stop = lf ? static_cast<const char*>(lf) + 1 : m_pos + room;
    size = static_cast<std::size_t>(copy_characters(m_pos, stop, out + size) - out);
    m_pos = stop;
    line_ended = lf != nullptr;
  }
  if (size == 0) return false;
  piece = std::string_view(out, size);
  return true;
}

}  // namespace vexlo
