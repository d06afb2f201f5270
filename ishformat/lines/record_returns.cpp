#include "ishformat/lines/record_returns.h"

#include <cstring>
#include <span>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/line_codec.h"
#include "ishformat/file_header.h"
#include "ishformat/lines/alphabet_runs.h"
#include "ishformat/lines/control_bytes.h"

namespace ish::lines {

namespace {

constexpr char k_cr = '\r';

// Whether `piece` is one whole encoded line: a header line, or a data or
// check line of some mode whose check word holds.
bool is_whole_line(std::string_view piece) {
  const std::size_t n = piece.size();
  if (n != k_jis7_header_line && n != k_jis8_header_line) return false;
  if (first_dropped(piece.data(), n) != n) return false;
  if (piece[0] == '!' || piece[0] == '#') {
    const std::size_t header = piece[0] == '!' ? k_jis7_header_line : k_jis8_header_line;
    return n == header && parse_header_line(piece).has_value();
  }
  unsigned char record[k_longest_record];
  for (const Mode mode : {Mode::jis7, Mode::jis8, Mode::sjis, Mode::nonkana}) {
    const ModeInfo& info = mode_info(mode);
    if (info.line != n || !decode_line(mode, piece, record)) continue;
    if (crc16_record_intact(std::span<const unsigned char>(record, info.record))) return true;
  }
  return false;
}

// The next CR in bytes[at, end), or `end`.
std::size_t next_cr(std::string_view bytes, std::size_t at, std::size_t end) {
  const void* cr = std::memchr(bytes.data() + at, k_cr, end - at);
  return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data()) : end;
}

}  // namespace

std::size_t record_return_end(std::string_view bytes, std::size_t begin, std::size_t from,
                              std::size_t lf) {
  std::size_t piece = begin;  // where the piece before the CR at `cr` begins
  std::size_t cr = next_cr(bytes, from, lf);
  // A CR just before the LF (or the text's end) is a CR LF line end.
  while (cr + 1 < lf) {
    const std::size_t after = next_cr(bytes, cr + 1, lf);
    if (is_whole_line(bytes.substr(piece, cr - piece)) ||
        is_whole_line(bytes.substr(cr + 1, after - cr - 1)))
      return cr;
    piece = cr + 1;
    cr = after;
  }
  return lf;
}

}  // namespace ish::lines
