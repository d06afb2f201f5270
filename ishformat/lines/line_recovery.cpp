#include "ishformat/lines/line_recovery.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ishformat/lines/control_bytes.h"
#include "ishformat/lines/converted_text.h"
#include "ishformat/lines/header_gates.h"
#include "ishformat/lines/line_search.h"
#include "ishformat/lines/record_returns.h"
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
// mode looked for (data lines never start with those); 0 when `kinds` has
// no such kind.
std::size_t start_record(const PlainStart& start, const Kinds& kinds, RecordKind& kind) {
  if (start.text.empty()) return 0;
  std::size_t length = 0;
  kind = RecordKind::data;
  if (start.text[0] == '!') {
    kind = RecordKind::jis7_header;
    length = kinds.jis7_header ? k_jis7_header_line : 0;
  } else if (start.text[0] == '#') {
    kind = RecordKind::jis8_header;
    length = kinds.jis8_header ? k_jis8_header_line : 0;
  } else if (kinds.data) {
    length = mode_info(*kinds.data).line;
  }
  return start.text.size() >= length ? length : 0;
}

// One kind of record a line is read for (a "!" header, a "#" header, or a
// data line of the mode looked for), searched on its own: what is found of
// one kind never depends on what is looked for of another, so every reader
// that looks for a kind finds the same records of it.
struct Family {
  Kinds kinds;
  unsigned kind_bits = 0;  // the RecordKind values it finds, as bits
  // Its record at the line's start was taken: only the rest of the line is
  // searched, the headers further along a long line and the pieces after
  // its first carriage return.
  bool past_start = false;
  bool long_line = false;      // past_start: the line has room for a header after it
  std::size_t plain_from = 0;  // past_start: where the plain reading goes on
  // Otherwise: the raw offset of the line's start, which was read as it
  // stood (and held none); SIZE_MAX when the line is read screen first.
  std::size_t tried = SIZE_MAX;
};

unsigned bit_of(RecordKind kind) { return 1u << static_cast<unsigned>(kind); }

// The line as it stands, last, for a family that found nothing up to the
// piece its first character is in, when the line was read screen first.
void offer_start(const LineSpan& line, const PlainStart& start, const Family& family,
                 Collector& out) {
  RecordKind kind;
  if (const std::size_t length = start_record(start, family.kinds, kind)) {
    Match match;
    match.at = start.first;
    match.after = line.next;
    out.offer(kind, start.text.substr(0, length), match);
  }
}

// The families' searches of `line`, a piece at a time, each piece's records
// handed on in text order before the next piece is searched.
// (Not inlined: the collector's room is taken only for the few lines that
// need it.)
[[gnu::noinline]] void search_families(const LogText& text, const LineSpan& line,
                                       const Family* families, std::size_t count,
                                       const RestOfLine& rest, RecordTarget& target) {
  Collector out(target);
  if (rest.first) out.seen(rest.first->kind, rest.first->at);
  const bool inner_cr = !rest.clean && has_inner_cr(text, line);
  const bool controls = !rest.clean && has_screen_controls(text.bytes, line.begin, line.end);
  // A line read screen first: its start as it stands, tried for each family
  // once the piece that holds its first character is searched.
  PlainStart start;
  bool start_pending = false;
  for (std::size_t f = 0; f < count; ++f)
    start_pending = start_pending || (!families[f].past_start && families[f].tried == SIZE_MAX);
  if (start_pending) read_start(text, line, start);
  for (std::size_t at = line.begin; at <= line.end;) {
    const std::size_t end = piece_end(text, line, at);
    for (std::size_t f = 0; f < count; ++f) {
      const Family& family = families[f];
      PlainSearch plain;
      plain.piece_begin = at;
      plain.piece_end = end;
      plain.inner_cr = inner_cr;
      if (family.past_start) {
        if (family.kinds.jis7_header && family.long_line) {
          plain.from = std::max(family.plain_from, at);
          search_across_returns(text, line, plain, out);
        }
        if (inner_cr && at != line.begin && end > at)
          search_piece(text, line, at, end, false, family.kinds, out);
        continue;
      }
      // Across its carriage returns, as the format reads a line: the
      // headers that begin in this piece.
      if (family.kinds.jis7_header && (inner_cr || controls)) {
        plain.from = at;
        plain.skip = family.tried;
        plain.pieces_searched = true;
        search_across_returns(text, line, plain, out);
      }
      // Without carriage returns inside and control sequences, the one
      // piece as the screen showed it is the line as it stands.
      const bool start_tried = family.tried != SIZE_MAX && !inner_cr && !controls;
      if (end > at) search_piece(text, line, at, end, start_tried, family.kinds, out);
      if (start_pending && family.tried == SIZE_MAX && start.first >= at &&
          (start.first < end || end >= line.end) && !out.found(family.kind_bits))
        offer_start(line, start, family, out);
    }
    out.deliver();
    if (end >= line.end) break;
    at = end + 1;
  }
}

// A line of a log converted to UTF-8, the usual form of an old log today:
// its start read back and decoded at once, without the piece searches. Only
// a line that holds nothing but its record is taken so; true when it was.
bool read_utf8_start(const LogText& text, const LineSpan& line, RecordTarget& target) {
  std::size_t end = line.end;
  if (!text.cr_only && end > line.begin && text.bytes[end - 1] == k_cr) --end;
  PlainStart start;
  const std::size_t n = utf8_start(text.bytes, line.begin, end, start.chars, PlainStart::k_size);
  if (n == 0) return false;
  start.text = std::string_view(start.chars, n);
  RecordKind kind;
  // The whole line read back is the record (a longer line, whose rest may
  // hold more, goes through the searches).
  const std::size_t length = start_record(start, kinds_of(target), kind);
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

// The families read_rest() found something to search for, searched.
// (Not inlined: nearly every line has none, and the test for that stays
// small.)
struct Wanted {
  bool jis7 = false;
  bool jis8 = false;
  bool data = false;
};
[[gnu::noinline]] void search_wanted(const LogText& text, const LineSpan& line,
                                     const RestOfLine& rest, RecordTarget& target,
                                     const Wanted& wanted, bool long_line) {
  const std::optional<Mode> mode = target.data_mode();
  const int first_kind = rest.first ? static_cast<int>(rest.first->kind) : -1;
  // Where the line's first character stands (tried already, unless the
  // line is read screen first).
  std::size_t first = line.begin;
  if (rest.first) {
    first = rest.first->at;
  } else {
    while (first < line.end && is_dropped(static_cast<unsigned char>(text.bytes[first]))) ++first;
  }
  Family families[3];
  std::size_t count = 0;
  const auto add = [&](RecordKind kind, const Kinds& kinds) {
    Family& family = families[count++];
    family.kinds = kinds;
    family.kind_bits = bit_of(kind);
    if (first_kind == static_cast<int>(kind)) {
      family.past_start = true;
      family.long_line = long_line;
      family.plain_from = rest.first->at + rest.first_length;
    } else {
      family.tried = rest.screen_first ? SIZE_MAX : first;
    }
  };
  if (wanted.jis7) add(RecordKind::jis7_header, {true, false, std::nullopt});
  if (wanted.jis8) add(RecordKind::jis8_header, {false, true, std::nullopt});
  if (wanted.data) add(RecordKind::data, {false, false, mode});
  search_families(text, line, families, count, rest, target);
}

}  // namespace

void read_rest(const LogText& text, const LineSpan& line, const RestOfLine& rest,
               RecordTarget& target) {
  // A line whose start as it stands held nothing: read back from UTF-8 at
  // once where it is one record converted.
  if (!rest.first && !rest.screen_first && read_utf8_start(text, line, target)) return;
  // The families with something to search, the cheap tests first: nearly
  // every line of a log is a clean line that ends after its first record.
  const bool jis8 = target.wants_jis8_headers();
  const std::optional<Mode> mode = target.data_mode();
  const int first_kind = rest.first ? static_cast<int>(rest.first->kind) : -1;
  // For the family of the first record: whether the rest of the line has
  // room for another header, or a carriage return inside.
  const bool long_line =
      rest.first && line.end - line.begin >= rest.first_length + k_jis7_header_line;
  const auto past_start_wanted = [&] {
    return long_line || (!rest.clean && has_inner_cr(text, line));
  };
  const auto is_first = [&](RecordKind kind) { return first_kind == static_cast<int>(kind); };
  // The quick tests of both header kinds in one look at the line.
  HeaderChances chances{true, true};
  if (rest.quick) {
    chances = could_hold_headers(text, line, rest.clean, !is_first(RecordKind::jis7_header),
                                 jis8 && !is_first(RecordKind::jis8_header));
  }
  const auto wanted = [&](RecordKind kind, bool chance) {
    return is_first(kind) ? past_start_wanted() : chance;
  };
  const bool want7 = wanted(RecordKind::jis7_header, chances.jis7);
  const bool want8 = jis8 && wanted(RecordKind::jis8_header, chances.jis8);
  const bool want_data = mode && wanted(RecordKind::data, true);
  if (!want7 && !want8 && !want_data) return;

  search_wanted(text, line, rest, target, {want7, want8, want_data}, long_line);
}

bool is_cr_only(std::string_view start) {
  const std::string_view probe = start.substr(0, k_line_end_probe);
  return probe.find(k_lf) == std::string_view::npos && probe.find(k_cr) != std::string_view::npos;
}

LineSpan line_at(const LogText& text, std::size_t at) {
  const char* begin = text.bytes.data() + at;
  const std::size_t left = text.bytes.size() - at;
  const void* stop = nullptr;
  if (text.cr_only) {
    // The nearer of CR and LF, each search reaching no further than the
    // other's find: a log of CR-ended lines may hold no LF for megabytes.
    const void* cr = std::memchr(begin, k_cr, left);
    const void* lf = std::memchr(begin, k_lf, cr ? static_cast<const char*>(cr) - begin : left);
    stop = lf ? lf : cr;
  } else {
    stop = std::memchr(begin, k_lf, left);
  }
  LineSpan line;
  line.begin = at;
  line.end = stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - text.bytes.data())
                  : text.bytes.size();
  line.next = stop ? line.end + 1 : line.end;
  if (!text.cr_only) {
    // A lone CR beside a whole encoded line ends the line before its LF.
    const std::size_t end = record_return_end(text.bytes, at, at, line.end);
    if (end < line.end) {
      line.end = end;
      line.next = end + 1;
    }
  }
  return line;
}

std::size_t line_feed_after(const LogText& text, std::size_t at) {
  if (at >= text.bytes.size()) return text.bytes.size();
  const char* begin = text.bytes.data() + at;
  const std::size_t left = text.bytes.size() - at;
  const void* stop = std::memchr(begin, k_lf, left);
  if (text.cr_only) {
    const void* cr = std::memchr(begin, k_cr, stop ? static_cast<const char*>(stop) - begin : left);
    if (cr) stop = cr;
  }
  return stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - text.bytes.data()) + 1
              : text.bytes.size();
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
  RestOfLine rest;
  if (start.screen_first) {
    rest.screen_first = true;
    read_rest(text, line, rest, target);
    return;
  }
  RecordKind kind;
  const std::size_t length = start_record(start, kinds_of(target), kind);
  std::array<unsigned char, k_store_size> store;
  Match match;
  if (length != 0 && target.check(kind, start.text.substr(0, length), store.data())) {
    match.kind = kind;
    match.at = start.first;
    match.after = line.next;
    target.take(match, store.data());
    rest.first = &match;
    rest.first_length = length;
  }
  read_rest(text, line, rest, target);
}

void recover_line(const LogText& text, const LineSpan& line, RecordTarget& target,
                  bool start_tried) {
  RestOfLine rest;
  rest.screen_first = !start_tried;
  read_rest(text, line, rest, target);
}

void search_past_start(const LogText& text, const LineSpan& line, const Match& first,
                       std::size_t first_length, RecordTarget& target) {
  RestOfLine rest;
  rest.first = &first;
  rest.first_length = first_length;
  read_rest(text, line, rest, target);
}

}  // namespace ish::lines
