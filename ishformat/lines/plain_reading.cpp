#include <algorithm>
#include <cstring>

#include "ishformat/lines/line_search.h"
#include "ishformat/lines/screen_text.h"

namespace ish::lines::detail {

namespace {

// Whether the screen text of the piece [begin, end) shows the characters
// at raw offset `at` other than the raw bytes: an escape sequence begun
// before them runs into them, or a backspace after them moves back over
// them.
bool screen_differs_at(std::string_view raw, std::size_t begin, std::size_t end, std::size_t at) {
  if (std::memchr(raw.data() + at, 0x08, end - at)) return true;
  for (std::size_t i = at; i > begin; --i) {
    if (raw[i - 1] != static_cast<char>(k_esc)) continue;
    const std::string_view piece = raw.substr(0, end);
    return i - 1 + escape_sequence_at(piece, i - 1).length > at;
  }
  return false;
}

}  // namespace

bool has_inner_cr(const LogText& text, const LineSpan& line) {
  if (text.cr_only || line.end == line.begin) return false;
  const std::size_t last = line.end - 1;
  const void* cr = std::memchr(text.bytes.data() + line.begin, k_cr, last - line.begin);
  return cr != nullptr;
}

void search_across_returns(const LogText& text, const LineSpan& line, std::size_t from,
                           std::size_t skip, bool inner_cr, bool pieces_searched, Collector& out,
                           std::size_t to) {
  const char* base = text.bytes.data();
  std::size_t x = from;
  const std::size_t starts_end = std::min(to, line.end);
  while (x < starts_end) {
    const void* hit = std::memchr(base + x, '!', starts_end - x);
    if (!hit) return;
    x = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    char window[k_jis7_header_line];
    const char* chars = nullptr;
    bool read_elsewhere = x == skip;
    if (line.end - x >= k_jis7_header_line && jis7_header_width(base + x)) {
      chars = base + x;
      if (pieces_searched) {
        const std::size_t piece_begin = last_cr_before(text, line, x);
        read_elsewhere = read_elsewhere ||
                         !screen_differs_at(text.bytes, piece_begin, piece_end(text, line, x), x);
      }
    } else if (inner_cr) {
      // Across the carriage returns: the jis7 characters after them.
      std::size_t n = 0;
      for (std::size_t i = x; n < k_jis7_header_line && i < line.end; ++i) {
        if (base[i] == k_cr) continue;
        if (!jis7_bytes()[static_cast<unsigned char>(base[i])]) break;
        window[n++] = base[i];
      }
      if (n == k_jis7_header_line) chars = window;
    }
    Match match;
    match.found = x == line.begin ? Found::plain : Found::inside;
    match.at = x;
    match.after = line.next;
    if (chars && !read_elsewhere &&
        out.offer(RecordKind::jis7_header, std::string_view(chars, k_jis7_header_line), match)) {
      x += k_jis7_header_line;
    } else {
      ++x;
    }
  }
}

void search_pieces_in_order(const LogText& text, const LineSpan& line, std::size_t at,
                            std::size_t skip, RecordTarget& target, Collector& out) {
  for (;;) {
    const std::size_t end = piece_end(text, line, at);
    const Kinds kinds = kinds_of(target);
    search_across_returns(text, line, at, skip, true, true, out, end);
    if (end > at) search_piece(text, line, at, end, false, kinds, out);
    out.deliver();
    if (end >= line.end) return;
    at = end + 1;
  }
}

}  // namespace ish::lines::detail
