#include "ishformat/lines/line_recovery.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ishformat/lines/control_bytes.h"
#include "ishformat/lines/converted_text.h"
#include "ishformat/lines/line_search.h"
#include "ishformat/lines/screen_text.h"

namespace ish::lines {

using namespace detail;

namespace {

// The start of a line as it stands: its first characters once the control
// bytes are dropped, and what stands between them.
struct PlainStart {
  static constexpr std::size_t k_size = k_jis8_header_line + 1;
  char chars[k_size];
  std::string_view text;
  std::size_t first = 0;      // raw offset of its first character
  std::size_t raw_end = 0;    // raw offset after its last character
  bool screen_first = false;  // an ESC, a backspace or a CR inside stands among them
};

void read_start(const LogText& text, const LineSpan& line, PlainStart& start) {
  const std::size_t head = std::min(line.end - line.begin, PlainStart::k_size);
  start.first = line.begin;
  start.raw_end = line.begin + head;
  start.text = text.bytes.substr(line.begin, head);
  if (first_dropped(text.bytes.data() + line.begin, head) == head) return;
  // Control bytes among the first characters: they are dropped.
  std::size_t kept = 0;
  start.first = line.end;
  std::size_t i = line.begin;
  for (; i < line.end && kept < PlainStart::k_size; ++i) {
    const auto c = static_cast<unsigned char>(text.bytes[i]);
    if (c == k_esc || c == 0x08 || (c == k_cr && (text.cr_only || i + 1 != line.end)))
      start.screen_first = true;
    if (is_dropped(c)) continue;
    if (kept == 0) start.first = i;
    start.chars[kept++] = static_cast<char>(c);
  }
  start.raw_end = i;
  start.text = std::string_view(start.chars, kept);
}

// The record the start of the line holds as it stands, as `kind` and its
// length: a header when it starts with "!" or "#", else a data line of the
// mode looked for (data lines never start with those).
std::size_t start_record(const PlainStart& start, const RecordTarget& target, RecordKind& kind) {
  if (start.text.empty()) return 0;
  std::size_t length = 0;
  kind = RecordKind::data;
  if (start.text[0] == '!') {
    kind = RecordKind::jis7_header;
    length = k_jis7_header_line;
  } else if (start.text[0] == '#') {
    kind = RecordKind::jis8_header;
    length = target.wants_jis8_headers() ? k_jis8_header_line : 0;
  } else if (target.data_mode()) {
    length = mode_info(*target.data_mode()).line;
  }
  return start.text.size() >= length ? length : 0;
}

// The fall-backs, into `out`. `tried`: the raw offset of the line's start,
// which was read as it stood (and did not decode); SIZE_MAX when it was not.
void search_fallbacks(const LogText& text, const LineSpan& line, std::size_t tried,
                      RecordTarget& target, Collector& out) {
  const bool inner_cr = has_inner_cr(text, line);
  if (inner_cr) {
    search_pieces_in_order(text, line, line.begin, tried, target, out);
    return;
  }
  const Kinds kinds = kinds_of(target);
  const bool controls = has_screen_controls(text.bytes, line.begin, line.end);
  // Across its carriage returns, as the format reads a line.
  if (inner_cr || controls)
    search_across_returns(text, line, line.begin, tried, inner_cr, true, out);
  // Without carriage returns inside and control sequences, the one piece
  // as the screen showed it is the line as it stands.
  const bool start_tried = tried != SIZE_MAX && !inner_cr && !controls;
  for (std::size_t at = line.begin; at <= line.end;) {
    const std::size_t end = piece_end(text, line, at);
    if (end > at) search_piece(text, line, at, end, start_tried, kinds, out);
    if (end >= line.end) break;
    at = end + 1;
  }
}

// A line of a log converted to UTF-8, the usual form of an old log today:
// its start read back and decoded at once, without the piece searches. Only
// a line that holds nothing past its record (no carriage return inside, no
// room for another header) is taken so; true when it was.
bool read_utf8_start(const LogText& text, const LineSpan& line, RecordTarget& target) {
  std::size_t end = line.end;
  if (!text.cr_only && end > line.begin && text.bytes[end - 1] == k_cr) --end;
  PlainStart start;
  const std::size_t n = utf8_start(text.bytes, line.begin, end, start.chars, PlainStart::k_size);
  if (n == 0) return false;
  start.text = std::string_view(start.chars, n);
  RecordKind kind;
  // The whole line read back is the record (a longer line, whose rest
  // may hold more, goes through the searches).
  const std::size_t length = start_record(start, target, kind);
  if (length == 0 || n != length) return false;
  std::array<unsigned char, k_store_size> store;
  if (!target.check(kind, start.text, store.data())) return false;
  Match match;
  match.kind = kind;
  match.found = Found::screen;
  match.recoding = Recoding::utf_8;
  match.at = line.begin;
  match.after = line.next;
  target.take(match, store.data());
  return true;
}

}  // namespace

bool is_cr_only(std::string_view start) {
  const std::string_view probe = start.substr(0, k_line_end_probe);
  return probe.find(k_lf) == std::string_view::npos && probe.find(k_cr) != std::string_view::npos;
}

LineSpan line_at(const LogText& text, std::size_t at) {
  const char* begin = text.bytes.data() + at;
  const std::size_t left = text.bytes.size() - at;
  const void* stop = std::memchr(begin, k_lf, left);
  if (text.cr_only) {
    const void* cr = std::memchr(begin, k_cr, stop ? static_cast<const char*>(stop) - begin : left);
    if (cr) stop = cr;
  }
  LineSpan line;
  line.begin = at;
  line.end = stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - text.bytes.data())
                  : text.bytes.size();
  line.next = stop ? line.end + 1 : line.end;
  return line;
}

std::size_t line_length(RecordKind kind, const RecordTarget& target) {
  switch (kind) {
    case RecordKind::jis7_header:
      return k_jis7_header_line;
    case RecordKind::jis8_header:
      return k_jis8_header_line;
    case RecordKind::data:
      return target.data_mode() ? mode_info(*target.data_mode()).line : 0;
  }
  return 0;
}

bool screen_first(const LogText& text, const LineSpan& line) {
  // The control bytes among the line's first characters, one search each.
  const char* base = text.bytes.data();
  std::size_t kept = 0;
  for (std::size_t at = line.begin; at < line.end && kept < PlainStart::k_size;) {
    const std::size_t run = first_dropped(base + at, line.end - at);
    kept += run;
    at += run;
    if (at == line.end || kept >= PlainStart::k_size) break;
    const char c = base[at];
    if (c == static_cast<char>(k_esc) || c == '\b' ||
        (c == k_cr && (text.cr_only || at + 1 != line.end)))
      return true;
    ++at;
  }
  return false;
}

void read_line(const LogText& text, const LineSpan& line, RecordTarget& target) {
  PlainStart start;
  read_start(text, line, start);
  if (start.screen_first) {
    recover_line(text, line, target, false);
    return;
  }
  RecordKind kind;
  const std::size_t length = start_record(start, target, kind);
  std::array<unsigned char, k_store_size> store;
  if (length != 0 && target.check(kind, start.text.substr(0, length), store.data())) {
    Match match;
    match.kind = kind;
    match.at = start.first;
    match.after = line.next;
    target.take(match, store.data());
    search_past_start(text, line, match, length, target);
    return;
  }
  recover_line(text, line, target);
}

void recover_line(const LogText& text, const LineSpan& line, RecordTarget& target,
                  bool start_tried) {
  if (start_tried && read_utf8_start(text, line, target)) return;
  Collector out(target);
  // Where the line's first character stands (tried already, unless the
  // line is read screen first).
  std::size_t first = line.begin;
  while (first < line.end && is_dropped(static_cast<unsigned char>(text.bytes[first]))) ++first;
  search_fallbacks(text, line, start_tried ? first : SIZE_MAX, target, out);
  if (!start_tried && !out.found_any()) {
    // What a terminal showed held nothing: the line as it stands, last.
    PlainStart start;
    read_start(text, line, start);
    RecordKind kind;
    if (const std::size_t length = start_record(start, target, kind)) {
      Match match;
      match.at = start.first;
      match.after = line.next;
      out.offer(kind, start.text.substr(0, length), match);
    }
  }
  out.deliver();
}

void search_past_start(const LogText& text, const LineSpan& line, const Match& first,
                       std::size_t first_length, RecordTarget& target) {
  const bool inner_cr = has_inner_cr(text, line);
  const bool long_line = line.end - line.begin >= first_length + k_jis7_header_line;
  if (!inner_cr && !long_line) return;
  Collector out(target);
  out.seen(first.kind, first.at);
  if (!inner_cr) {
    search_across_returns(text, line, first.at + first_length, SIZE_MAX, false, false, out);
    out.deliver();
    return;
  }
  // The rest of the first piece (a header may run on across its carriage
  // return), then the pieces after it, whole, one after another.
  const std::size_t first_end = piece_end(text, line, line.begin);
  if (long_line)
    search_across_returns(text, line, first.at + first_length, SIZE_MAX, true, false, out,
                          first_end);
  out.deliver();
  if (first_end < line.end)
    search_pieces_in_order(text, line, first_end + 1, SIZE_MAX, target, out);
}

}  // namespace ish::lines
