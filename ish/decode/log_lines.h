#pragma once
// Cuts a log into lines for the decoder: lines end at LF; every byte below
// 0x20 and every 0x7F is dropped wherever it stands (CR, TAB, ESC, Ctrl-Z,
// line noise), bytes from 0x80 up stay. Only the start of a line matters to
// the codecs, so a line is handed over as at most k_kept_bytes cleaned bytes.

#include <cstddef>
#include <span>
#include <string_view>

namespace ish {

class LogLines {
 public:
  static constexpr std::size_t k_kept_bytes = 80;  // more than any codec reads

  explicit LogLines(std::span<const unsigned char> text) : m_text(text) {}
  // The lines of text[begin, end); `begin` starts a line.
  LogLines(std::span<const unsigned char> text, std::size_t begin, std::size_t end)
      : m_text(text.first(end)), m_pos(begin) {}

  // The next line that is not empty after cleaning; false at the end. The
  // view stays valid until the next call.
  bool next(std::string_view& line);

  // Where the text not yet cut into lines begins.
  std::size_t position() const { return m_pos; }

 private:
  std::span<const unsigned char> m_text;
  std::size_t m_pos = 0;
  char m_clean[k_kept_bytes];
};

}  // namespace ish
