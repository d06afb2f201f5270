#pragma once
// Cuts a log into lines as they stand, the fast path of the line reader:
// lines end at LF (in a log saved with CR line ends, at CR too; and at a
// lone CR beside a whole encoded line, record_returns.h); every byte
// below 0x20 and every 0x7F is dropped wherever it stands (CR, TAB, ESC,
// Ctrl-Z, line noise), bytes from 0x80 up stay. Only the start of a line
// matters to the codecs, so a line is handed over as at most k_kept_bytes
// cleaned bytes; where it lies in the text is kept for the fall-backs
// (line_recovery.h), which a line that does not decode so goes through.

#include <cstddef>
#include <span>
#include <string_view>

#include "ishformat/lines/line_recovery.h"

namespace ish::lines {

class LogLines {
 public:
  static constexpr std::size_t k_kept_bytes = 80;  // more than any codec reads

  explicit LogLines(std::span<const unsigned char> text, bool cr_only = false)
      : m_text(text), m_cr_only(cr_only) {}
  // The lines of text[begin, end); `begin` starts a line.
  LogLines(std::span<const unsigned char> text, std::size_t begin, std::size_t end,
           bool cr_only = false)
      : m_text(text.first(end)), m_pos(begin), m_cr_only(cr_only) {}

  // The next line that is not empty after cleaning; false at the end. The
  // view stays valid until the next call.
  bool next(std::string_view& line);

  // Where the text not yet cut into lines begins.
  std::size_t position() const { return m_pos; }
  // The line last handed over, raw: where it begins, where its line end is
  // (or the text's end), and where the line after it begins (position()).
  LineSpan span() const { return {m_begin, m_end, m_pos}; }
  // Whether the line last handed over had no byte dropped but its line end
  // (then it has no carriage return inside either).
  bool clean() const { return m_clean_line; }
  // The raw offset of the first character of the line last handed over.
  std::size_t first_character() const { return m_clean_line ? m_begin : first_kept(); }

 private:
  bool next_at_cr(std::string_view& line);
  std::size_t first_kept() const;

  std::span<const unsigned char> m_text;
  std::size_t m_pos = 0;
  bool m_cr_only = false;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  bool m_clean_line = false;
  char m_clean[k_kept_bytes];
};

}  // namespace ish::lines
