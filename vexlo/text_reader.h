#pragma once
// Text mode on a host that has none: every carriage return is dropped
// wherever it stands, a Ctrl-Z byte (0x1A) ends the text, and the text is
// handed out in pieces of at most 255 characters, each ending after its line
// feed (a longer line is handed out as several pieces). The configuration,
// the instruction files and the log are all read this way.

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/files.h"

namespace vexlo {

class TextReader {
 public:
  static constexpr std::size_t k_max_piece = 255;

  // Reads from `source`, which must outlive the reader.
  explicit TextReader(platform::ByteSource& source);
  // Reads from a text in memory, which must outlive the reader.
  explicit TextReader(std::string_view text);

  // The next piece, valid until the next call; false at the end of the text.
  bool next(std::string_view& piece);

  // The next piece whose first character is `first` (anything but a carriage
  // return, a line feed or Ctrl-Z), passing over the pieces before it
  // without forming them: exactly the pieces that calling next() and keeping
  // those that begin with `first` would give, but at the speed of a byte
  // search, which is what a large log needs. Valid until the next call;
  // false at the end of the text. Calls of next() may be mixed in.
  bool next_beginning_with(char first, std::string_view& piece);

 private:
  // Replaces the consumed window with the next block of the source, cut at
  // a Ctrl-Z; false when the text has ended.
  bool refill();
  // Forms the piece that starts at m_pos; false when none is left.
  bool take_piece(std::string_view& piece);
  // Moves m_pos from `from`, which follows a byte that starts no piece, as
  // far along its line as no piece can start.
  void pass_over_line(const char* from);
  // The two ways of finding the next piece that begins with `first`; true
  // with m_pos at it (and m_line_mark there), false when the window is
  // passed over or the search stopped within a long line.
  bool walk_lines(char first);
  bool find_first(char first);
  // After a window: whether the next ones are walked line by line.
  void choose_walk(std::size_t window);

  platform::ByteSource* m_source = nullptr;
  // One block of the source; left uninitialised, so a short file touches
  // only the pages it fills.
  std::unique_ptr<char[]> m_buffer;
  // The unread raw bytes (carriage returns still in), never past a Ctrl-Z.
  const char* m_pos = nullptr;
  const char* m_end = nullptr;
  bool m_at_end = false;  // nothing more to read: the source is exhausted or a Ctrl-Z was seen
  // Where the current line stands: m_line_chars characters of it come before
  // m_line_mark, which is at or before m_pos in the window (the two meet
  // between calls). The pieces of a line start at every multiple of
  // k_max_piece characters.
  const char* m_line_mark = nullptr;
  std::size_t m_line_chars = 0;
  std::array<char, k_max_piece> m_piece{};
  // How the scan for a first character goes: windows left to walk line by
  // line, and the hits passed over by the search in the current window.
  unsigned m_walk_windows = 0;
  std::size_t m_passed_hits = 0;
};

}  // namespace vexlo
