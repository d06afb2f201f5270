#include "opener/text_reader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace vexlo {

namespace {

constexpr std::size_t k_block = 128 << 10;
constexpr char k_ctrl_z = 0x1A;

// Characters of [begin, end) once its carriage returns are dropped.
std::size_t characters_in(const char* begin, const char* end) {
  return static_cast<std::size_t>(end - begin) -
         static_cast<std::size_t>(std::count(begin, end, '\r'));
}

// The last line feed in [begin, end), or null.
const char* last_line_feed(const char* begin, const char* end) {
  const auto lf =
      std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(begin), '\n');
  return lf.base() == begin ? nullptr : lf.base() - 1;
}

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

TextReader::TextReader(ByteSource& source) : m_source(&source), m_buffer(new char[k_block]) {}

TextReader::TextReader(std::string_view text) : m_at_end(true) {
  // The whole text is the one window; nothing is copied.
  const void* stop = text.empty() ? nullptr : std::memchr(text.data(), k_ctrl_z, text.size());
  m_pos = text.data();
  m_end = stop ? static_cast<const char*>(stop) : text.data() + text.size();
  m_line_mark = m_pos;
}

bool TextReader::refill() {
  // The place in the line survives the window.
  m_line_chars += characters_in(m_line_mark, m_end);
  m_line_mark = m_end;
  if (m_at_end) return false;
  const std::size_t got = m_source->read(m_buffer.get(), k_block);
  if (got == 0) {
    m_at_end = true;
    return false;
  }
  m_pos = m_line_mark = m_buffer.get();
  m_end = m_pos + got;
  if (const void* stop = std::memchr(m_pos, k_ctrl_z, got)) {
    m_end = static_cast<const char*>(stop);
    m_at_end = true;
  }
  return m_pos != m_end;
}

// Called with m_line_mark at m_pos.
bool TextReader::take_piece(std::string_view& piece) {
  const std::size_t line_chars = m_line_chars;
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
  m_line_mark = m_pos;
  if (size == 0) return false;
  m_line_chars = line_ended ? 0 : line_chars + size;
  piece = std::string_view(out, size);
  return true;
}

bool TextReader::next(std::string_view& piece) { return take_piece(piece); }

bool TextReader::next_beginning_with(char first, std::string_view& piece) {
  for (;;) {
    if (m_pos == m_end && !refill()) return false;
    const auto* hit = static_cast<const char*>(
        std::memchr(m_pos, first, static_cast<std::size_t>(m_end - m_pos)));
    const char* const upto = hit ? hit : m_end;
    if (const char* lf = last_line_feed(m_pos, upto)) {
      m_line_mark = lf + 1;
      m_line_chars = 0;
    }
    if (!hit) {
      m_pos = m_end;  // the window is passed over
      continue;
    }
    // A piece starts at the start of a line and after every full piece of it.
    // Within the first piece (fewer raw bytes than a piece holds) only the
    // line's start qualifies: nothing or carriage returns before the hit.
    const std::size_t raw = static_cast<std::size_t>(hit - m_line_mark);
    bool starts_piece;
    if (m_line_chars + raw < k_max_piece) {
      starts_piece =
          m_line_chars == 0 && std::all_of(m_line_mark, hit, [](char c) { return c == '\r'; });
    } else {
      m_line_chars += characters_in(m_line_mark, hit);
      m_line_mark = hit;
      starts_piece = m_line_chars % k_max_piece == 0;
    }
    if (starts_piece) {
      m_pos = m_line_mark = hit;  // m_line_chars already counts everything before the hit
      return take_piece(piece);
    }
    m_pos = hit + 1;
  }
}

}  // namespace vexlo
