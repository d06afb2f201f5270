#pragma once
// The line-numbered text of an encoded file: content lines (title, Part,
// header and record lines) with a progress line "--- NAME (k/N) ---" put in
// at every line number that is a multiple of 50 and one at the end. Where
// the progress lines go depends only on how many content lines came
// before, so separate writers can produce consecutive pieces of one text.

#include <cstdint>
#include <string>
#include <string_view>

#include "ish/byte_sink.h"
#include "ishformat/codec/line_codec.h"

namespace ish {

class TextWriter {
 public:
  static constexpr std::size_t k_flush_size = 1 << 20;

  // A writer that continues a text after `content_before` content lines;
  // its progress lines name `name` and announce `announced` lines.
  TextWriter(std::string_view name, std::uint64_t announced, std::uint64_t content_before = 0);

  void line(std::string_view text);
  // The encoded line of `record` in `mode`.
  void record_line(Mode mode, const unsigned char* record);
  // The closing progress line (the last line is never one already: they
  // are written just before the line that would take their place).
  void finish();

  std::uint64_t content_lines() const { return m_content; }
  // A writer for the piece of the same text after `content_before` content lines.
  TextWriter follow_on(std::uint64_t content_before) const {
    return TextWriter(m_name, m_announced, content_before);
  }
  // Continues after `content` content lines written elsewhere.
  void skip_to(std::uint64_t content);

  // Keeps room for a full buffer.
  void reserve() { m_text.reserve(k_flush_size + 4096); }
  // What was written and not yet handed on.
  const std::string& text() const { return m_text; }
  bool full() const { return m_text.size() >= k_flush_size; }
  void hand_to(ByteSink& out);

 private:
  void before_line();

  std::string_view m_name;
  std::uint64_t m_announced;
  std::uint64_t m_content = 0;
  std::uint64_t m_line = 0;
  std::string m_text;
};

// The lines of a text after `content` content lines, the last of them a
// content line.
std::uint64_t lines_after_content(std::uint64_t content);

}  // namespace ish
