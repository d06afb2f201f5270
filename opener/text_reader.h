#pragma once
// Text mode on a host that has none: every carriage return is dropped
// wherever it stands, a Ctrl-Z byte (0x1A) ends the text, and the text is
// handed out in pieces of at most 255 characters, each ending after its line
// feed (a longer line is handed out as several pieces). The configuration,
// the instruction files and the log are all read this way.

#include <cstddef>
#include <string_view>
#include <vector>

#include "opener/platform/files.h"

namespace vexlo {

class TextReader {
 public:
  static constexpr std::size_t k_max_piece = 255;

  // Reads from `source`, which must outlive the reader.
  explicit TextReader(ByteSource& source);
  // Reads from a text in memory, which must outlive the reader.
  explicit TextReader(std::string_view text);

  // The next piece, valid until the next call; false at the end of the text.
  bool next(std::string_view& piece);

 private:
  void fill();
  std::size_t take(char* into, std::size_t size);

  ByteSource* m_source = nullptr;
  std::string_view m_memory;
  std::vector<char> m_buffer;
  std::size_t m_begin = 0;  // first byte not yet handed out
  std::size_t m_end = 0;    // end of the cleaned bytes
  bool m_at_end = false;    // the source is exhausted or a Ctrl-Z was seen
};

}  // namespace vexlo
