// Feeds any bytes as the text of an instruction file: every piece that the
// text reader hands out goes through the entry-line parser, and the whole
// input through the wait-value reader.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vexlo/instruction_files.h"
#include "vexlo/text_reader.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vexlo::parse_wait_value(text);
  vexlo::TextReader reader(text);
  std::string_view piece;
  while (reader.next(piece)) {
    check(!piece.empty() && piece.size() <= vexlo::TextReader::k_max_piece);
    const auto line = vexlo::parse_instruction_line(piece);
    if (!line) continue;
    check(line->wait != 0);
    check(!line->name.empty() && line->name.size() < piece.size());
    check(line->name.find('\0') == std::string::npos);
    check(piece.find('\0') == std::string_view::npos || piece.find('\0') > line->name.size());
  }
  return 0;
}
