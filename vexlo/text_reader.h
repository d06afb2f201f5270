#pragma once
// Text mode on a host that has none: every carriage return is dropped
// wherever it stands, a Ctrl-Z byte (0x1A) ends the text, and the text is
// handed out in pieces of at most 255 characters, each ending after its line
// feed (a longer line is handed out as several pieces). The configuration
// and the instruction files are read this way; the log is read as text too,
// but through ish's line reader (extraction.h).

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

 private:
  // Replaces the consumed window with the next block of the source, cut at
  // a Ctrl-Z; false when the text has ended.
  bool refill();

  platform::ByteSource* m_source = nullptr;
  // One block of the source; left uninitialised, so a short file touches
  // only the pages it fills.
  std::unique_ptr<char[]> m_buffer;
  // The unread raw bytes (carriage returns still in), never past a Ctrl-Z.
  const char* m_pos = nullptr;
  const char* m_end = nullptr;
  bool m_at_end = false;  // nothing more to read: the source is exhausted or a Ctrl-Z was seen
  std::array<char, k_max_piece> m_piece{};
};

}  // namespace vexlo
