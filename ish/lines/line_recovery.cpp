#include "ish/lines/line_recovery.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "ish/lines/control_bytes.h"
#include "ish/lines/screen_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ish::lines {

namespace {

constexpr char k_cr = '\r';
constexpr char k_lf = '\n';
// A piece is read in windows of this many raw bytes, each overlapping the
// one before by k_overlap bytes, so that a very long line costs no more
// memory than a window; a record in the overlap is taken from the later one.
constexpr std::size_t k_window = 16 << 10;
constexpr std::size_t k_overlap = 512;

// The records found in one line, put in text order before they are handed
// on: a record found by two readings of the same bytes is handed on once.
// A few are held without taking memory.
class Collector {
 public:
  explicit Collector(RecordTarget& target) : m_target(target) {}

  // Checks `text` as `kind`; true when it is one (it is then kept).
  bool offer(RecordKind kind, std::string_view text, const Match& match) {
    Entry& entry = next_entry();
    entry.match = match;
    entry.match.kind = kind;
    if (!m_target.check(kind, text, entry.store.data())) return false;
    ++m_count;
    return true;
  }

  bool empty() const { return m_count == 0; }

  // A record handed on already at raw offset `at`, which is not handed on
  // again.
  void seen(RecordKind kind, std::size_t at) {
    m_seen = true;
    m_seen_kind = kind;
    m_seen_at = at;
  }

  void deliver() {
    Entry* entries = m_more.empty() ? m_inline.data() : m_more.data();
    std::stable_sort(entries, entries + m_count,
                     [](const Entry& a, const Entry& b) { return a.match.at < b.match.at; });
    for (std::size_t i = 0; i < m_count; ++i) {
      const Match& match = entries[i].match;
      if (i > 0 && entries[i - 1].match.at == match.at && entries[i - 1].match.kind == match.kind)
        continue;
      if (m_seen && match.at == m_seen_at && match.kind == m_seen_kind) continue;
      m_target.take(match, entries[i].store.data());
    }
    m_count = 0;
    m_more.clear();
  }

 private:
  struct Entry {
    Match match;
    std::array<unsigned char, k_store_size> store;
  };
  static constexpr std::size_t k_inline = 4;

  // The room for the next entry (kept by offer() only when it is one).
  Entry& next_entry() {
    if (m_more.empty() && m_count < k_inline) return m_inline[m_count];
    if (m_more.empty()) m_more.assign(m_inline.begin(), m_inline.end());
    if (m_more.size() == m_count) m_more.emplace_back();
    return m_more[m_count];
  }

  RecordTarget& m_target;
  std::array<Entry, k_inline> m_inline;
  std::vector<Entry> m_more;  // all the entries, once there are more than k_inline
  std::size_t m_count = 0;
  bool m_seen = false;
  RecordKind m_seen_kind = RecordKind::data;
  std::size_t m_seen_at = 0;
};

// The kinds a search looks for.
struct Kinds {
  bool jis7_header = true;
  bool jis8_header = false;
  std::optional<Mode> data;
};

Kinds kinds_of(const RecordTarget& target) {
  return {true, target.wants_jis8_headers(), target.data_mode()};
}

bool wants_recoding(const Kinds& kinds) {
  return kinds.jis8_header || (kinds.data && *kinds.data != Mode::jis7);
}

// What a search of one text is told.
struct SearchPlace {
  std::size_t skip_below = 0;            // text indices below this were tried already
  std::size_t accept_before = SIZE_MAX;  // raw offsets from here on are left to the next window
  Found at_start = Found::screen;        // how a record at index 0 was found
  Recoding recoding = Recoding::none;
  std::size_t after = 0;  // Match::after for what is found
};

// The characters of a piece and the raw offset each came from: a
// ScreenLine's, or raw bytes that read the same on a screen.
class PieceView {
 public:
  PieceView(std::string_view raw, std::size_t base) : m_text(raw), m_base(base) {}
  explicit PieceView(const ScreenLine& line) : m_text(line.text()), m_line(&line) {}

  std::string_view text() const { return m_text; }
  std::size_t from(std::size_t i) const { return m_line ? m_line->from(i) : m_base + i; }

 private:
  std::string_view m_text;
  std::size_t m_base = 0;
  const ScreenLine* m_line = nullptr;
};

// The record of one of `kinds` that starts at index `p` of `text`, if any:
// its kind and length (0 when none).
std::size_t record_at(const Kinds& kinds, std::string_view text, std::size_t p, RunCheck& j7,
                      RunCheck& j8, RunCheck* data, RecordKind& kind) {
  const char c = text[p];
  if (c == '!') {
    if (!kinds.jis7_header || !j7.run_at(p, k_jis7_header_line)) return 0;
    kind = RecordKind::jis7_header;
    return k_jis7_header_line;
  }
  if (c == '#') {
    if (!kinds.jis8_header || !j8.run_at(p, k_jis8_header_line)) return 0;
    kind = RecordKind::jis8_header;
    return k_jis8_header_line;
  }
  if (!data) return 0;
  const std::size_t length = mode_info(*kinds.data).line;
  if (line_number_of(*kinds.data, static_cast<unsigned char>(c)) < 0) return 0;
  if (!data->run_at(p, length)) return 0;
  kind = RecordKind::data;
  return length;
}

// The kind and length of a record that could start `text`, before any
// look at the rest of it (0 when none).
std::size_t start_kind(const Kinds& kinds, std::string_view text, RecordKind& kind) {
  std::size_t length = 0;
  if (text[0] == '!') {
    kind = RecordKind::jis7_header;
    length = kinds.jis7_header ? k_jis7_header_line : 0;
  } else if (text[0] == '#') {
    kind = RecordKind::jis8_header;
    length = kinds.jis8_header ? k_jis8_header_line : 0;
  } else if (kinds.data && line_number_of(*kinds.data, static_cast<unsigned char>(text[0])) >= 0) {
    kind = RecordKind::data;
    length = mode_info(*kinds.data).line;
  }
  return length <= text.size() ? length : 0;
}

// Searches `piece` for records of `kinds` at every index in [from, to),
// only for records that end past index `reach`; true when one was found.
bool search_range(const PieceView& piece, const Kinds& kinds, std::size_t from, std::size_t to,
                  std::size_t reach, const SearchPlace& place, Collector& out) {
  const std::string_view text = piece.text();
  RunCheck j7(jis7_bytes(), text);
  RunCheck j8(jis8_bytes(), text);
  std::optional<RunCheck> data;
  if (kinds.data) data.emplace(mode_bytes(*kinds.data), text);
  bool found = false;
  for (std::size_t p = from; p < to;) {
    if (piece.from(p) >= place.accept_before) break;
    RecordKind kind;
    std::size_t length;
    if (p == 0 && reach == 0) {
      // A piece's start is what it is most often: decoded at once (the
      // codec rejects a byte outside its alphabet as soon as it meets it).
      length = start_kind(kinds, text, kind);
    } else {
      length = record_at(kinds, text, p, j7, j8, data ? &*data : nullptr, kind);
    }
    Match match;
    match.found = p == 0 ? place.at_start : Found::inside;
    match.recoding = place.recoding;
    match.at = piece.from(p);
    match.after = place.after;
    if (length != 0 && p + length > reach && out.offer(kind, text.substr(p, length), match)) {
      found = true;
      p += length;
    } else {
      ++p;
    }
  }
  return found;
}

bool search_text(const PieceView& piece, const Kinds& kinds, const SearchPlace& place,
                 Collector& out) {
  return search_range(piece, kinds, place.skip_below, piece.text().size(), 0, place, out);
}

// Where the piece that begins at `at` of `line` ends: its next CR, or the
// line's end.
std::size_t piece_end(const LogText& text, const LineSpan& line, std::size_t at) {
  if (text.cr_only) return line.end;
  const void* cr = std::memchr(text.bytes.data() + at, k_cr, line.end - at);
  return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text.bytes.data()) : line.end;
}

// Where the piece that holds raw offset `at` of `line` begins: after the
// last CR before it, or at the line's start.
std::size_t last_cr_before(const LogText& text, const LineSpan& line, std::size_t at) {
  if (text.cr_only) return line.begin;
  for (std::size_t i = at; i > line.begin; --i) {
    if (text.bytes[i - 1] == k_cr) return i;
  }
  return line.begin;
}

bool has_byte_from_0x80(std::string_view raw, std::size_t begin, std::size_t end) {
  return std::any_of(raw.begin() + static_cast<std::ptrdiff_t>(begin),
                     raw.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Whether raw[begin, end) switches an ISO-2022-JP character set (ESC "$",
// ESC "(" "I", or SO).
bool has_iso_2022_switch(std::string_view raw, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    if (raw[i] == 0x0E) return true;
    if (raw[i] == static_cast<char>(k_esc) && i + 1 < end &&
        (raw[i + 1] == '$' || (raw[i + 1] == '(' && i + 2 < end && raw[i + 2] == 'I')))
      return true;
  }
  return false;
}

// The text of raw[begin, end) in `recoding`, appended to `out`. With
// `only_if_changed`, false (and nothing appended) when that recoding would
// read it no differently from the screen text.
bool recoded_text(std::string_view raw, std::size_t begin, std::size_t end, Recoding recoding,
                  bool only_if_changed, ScreenLine& out) {
  switch (recoding) {
    case Recoding::none:
      screen_text(raw, begin, end, out);
      return true;
    case Recoding::euc_jp:
      if (only_if_changed && !has_byte_from_0x80(raw, begin, end)) return false;
      euc_jp_text(raw, begin, end, out);
      return true;
    case Recoding::iso_2022_jp:
      if (only_if_changed && !has_iso_2022_switch(raw, begin, end)) return false;
      iso_2022_jp_text(raw, begin, end, out);
      return true;
  }
  return false;
}

// The piece after the one that ends at `end` on `line` that is not empty
// in `recoding`, appended to `out`: later on the line, or on one of the
// k_join_reach lines after it (within the text). False when there is none.
// `after` becomes Match::after for it.
bool next_piece(const LogText& text, const LineSpan& line, std::size_t end, Recoding recoding,
                ScreenLine& out, std::size_t& after) {
  LineSpan current = line;
  std::size_t at = end;
  int lines_on = 0;
  for (;;) {
    if (at < current.end) {
      ++at;  // past the CR that ended the piece
    } else {
      if (lines_on == k_join_reach || current.next >= text.bytes.size()) return false;
      current = line_at(text, current.next);
      ++lines_on;
      at = current.begin;
    }
    const std::size_t stop = std::min(piece_end(text, current, at), at + k_window);
    ScreenLine piece;
    recoded_text(text.bytes, at, stop, recoding, false, piece);
    if (piece.size() > 0) {
      out.append(piece);
      after = current.next;
      return true;
    }
    at = stop;
  }
}

// The number of characters at the end of `text` that are all in `set`.
std::size_t trailing_run(std::string_view text, const ByteSet& set) {
  std::size_t n = 0;
  while (n < text.size() && set[static_cast<unsigned char>(text[text.size() - 1 - n])]) ++n;
  return n;
}

// The kinds a short piece may hold the first half (or more) of: the piece
// is shorter than their line, and its trailing run of their characters
// holds at least half a line.
Kinds joinable_kinds(std::string_view text, const Kinds& kinds) {
  Kinds joinable;
  joinable.jis7_header = kinds.jis7_header && text.size() < k_jis7_header_line &&
                         2 * trailing_run(text, jis7_bytes()) >= k_jis7_header_line;
  joinable.jis8_header = kinds.jis8_header && text.size() < k_jis8_header_line &&
                         2 * trailing_run(text, jis8_bytes()) >= k_jis8_header_line;
  if (kinds.data) {
    const std::size_t length = mode_info(*kinds.data).line;
    if (text.size() < length && 2 * trailing_run(text, mode_bytes(*kinds.data)) >= length)
      joinable.data = kinds.data;
  }
  return joinable;
}

// A piece shorter than a record, joined with the next one: the records that
// begin in it, keep at least half of their characters in it, and end in the
// next piece; true when one was found.
bool search_joined(const LogText& text, const LineSpan& line, std::size_t end,
                   const PieceView& piece, const Kinds& kinds, Recoding recoding, Collector& out) {
  const std::string_view first = piece.text();
  const Kinds joinable = joinable_kinds(first, kinds);
  if (!joinable.jis7_header && !joinable.jis8_header && !joinable.data) return false;
  ScreenLine joined;
  for (std::size_t i = 0; i < first.size(); ++i)
    joined.put(static_cast<unsigned char>(first[i]), piece.from(i));
  std::size_t after = line.next;
  if (!next_piece(text, line, end, recoding, joined, after)) return false;
  const std::string_view both = joined.text();
  RunCheck j7(jis7_bytes(), both);
  RunCheck j8(jis8_bytes(), both);
  std::optional<RunCheck> data;
  if (joinable.data) data.emplace(mode_bytes(*joinable.data), both);
  bool found = false;
  for (std::size_t p = 0; p < first.size();) {
    RecordKind kind;
    const std::size_t length = record_at(joinable, both, p, j7, j8, data ? &*data : nullptr, kind);
    Match match;
    match.found = Found::joined;
    match.recoding = recoding;
    match.at = joined.from(p);
    match.after = after;
    if (length != 0 && p + length > first.size() && 2 * (first.size() - p) >= length &&
        out.offer(kind, both.substr(p, length), match)) {
      found = true;
      p += length;
    } else {
      ++p;
    }
  }
  return found;
}

bool has_control_byte(std::string_view raw, std::size_t begin, std::size_t end) {
  return first_dropped(raw.data() + begin, end - begin) != end - begin;
}

// The text of raw [from, to) in `recoding`, in `screen` or, for bytes that
// read the same on a screen, in place; false when that recoding would read
// them no differently from the screen text.
bool window_text(const LogText& text, std::size_t from, std::size_t to, Recoding recoding,
                 ScreenLine& screen, std::optional<PieceView>& view) {
  if (recoding == Recoding::none && !has_control_byte(text.bytes, from, to)) {
    view.emplace(text.bytes.substr(from, to - from), from);
    return true;
  }
  if (!recoded_text(text.bytes, from, to, recoding, true, screen)) return false;
  view.emplace(screen);
  return true;
}

// The piece [begin, end) of `line` in one recoding, searched window by
// window from index `skip` of its first one; true when something was found.
bool search_windows(const LogText& text, const LineSpan& line, std::size_t begin,
                    std::size_t end, Recoding recoding, std::size_t skip, const Kinds& kinds,
                    Collector& out) {
  bool found = false;
  for (std::size_t from = begin;;) {
    const std::size_t to = end - from > k_window ? from + k_window : end;
    const bool last = to == end;
    ScreenLine screen;
    std::optional<PieceView> piece;
    if (!window_text(text, from, to, recoding, screen, piece)) return found;
    SearchPlace place;
    place.skip_below = from == begin ? skip : 0;
    place.accept_before = last ? SIZE_MAX : to - k_overlap;
    place.at_start = Found::inside;
    place.recoding = recoding;
    place.after = line.next;
    found = search_text(*piece, kinds, place, out) || found;
    if (last) return found;
    from = to - k_overlap;
  }
}

// How far a piece is searched in one pass over the recodings.
enum class Reach { start, inside, joined };

// The piece [begin, end) of `line` in one recoding, as far as `reach`
// says; true when something was found. A record at the piece's start is
// followed by a search of the rest of it.
bool search_piece_as(const LogText& text, const LineSpan& line, std::size_t begin, std::size_t end,
                     Recoding recoding, Reach reach, const Kinds& kinds, Collector& out) {
  if (reach == Reach::inside) return search_windows(text, line, begin, end, recoding, 1, kinds, out);
  const std::size_t to = end - begin > k_window ? begin + k_window : end;
  ScreenLine screen;
  std::optional<PieceView> piece;
  if (!window_text(text, begin, to, recoding, screen, piece)) return false;
  const std::string_view chars = piece->text();
  if (reach == Reach::joined) {
    return to == end && search_joined(text, line, end, *piece, kinds, recoding, out);
  }
  if (chars.empty()) return false;
  RecordKind kind;
  const std::size_t length = start_kind(kinds, chars, kind);
  Match match;
  match.found = Found::screen;
  match.recoding = recoding;
  match.at = piece->from(0);
  match.after = line.next;
  if (length == 0 || !out.offer(kind, chars.substr(0, length), match)) return false;
  search_windows(text, line, begin, end, recoding, length, kinds, out);
  return true;
}

// The readings of a piece, most likely first: as the screen showed it,
// then in the kanji codes it may have come in (ISO-2022-JP first when it
// switches character sets, as nothing else does).
std::size_t recodings_of(const LogText& text, std::size_t begin, std::size_t end,
                         const Kinds& kinds, Recoding* order) {
  std::size_t n = 0;
  const bool iso = wants_recoding(kinds) && has_iso_2022_switch(text.bytes, begin, end);
  if (iso) order[n++] = Recoding::iso_2022_jp;
  order[n++] = Recoding::none;
  if (wants_recoding(kinds) && has_byte_from_0x80(text.bytes, begin, end))
    order[n++] = Recoding::euc_jp;
  return n;
}

// A piece of a line: at its start in every reading, then inside it, then
// joined with the next piece; the first that finds something ends it.
// `start_tried`: its screen text is the line as it stands, whose start was
// tried already.
void search_piece(const LogText& text, const LineSpan& line, std::size_t begin, std::size_t end,
                  bool start_tried, const Kinds& kinds, Collector& out) {
  Recoding order[3];
  const std::size_t readings = recodings_of(text, begin, end, kinds, order);
  for (const Reach reach : {Reach::start, Reach::inside, Reach::joined}) {
    for (std::size_t i = 0; i < readings; ++i) {
      if (reach == Reach::start && start_tried && order[i] == Recoding::none) continue;
      if (search_piece_as(text, line, begin, end, order[i], reach, kinds, out)) return;
    }
  }
}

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

// Whether the 78 bytes at `p` are all jis7 characters.
bool jis7_header_width(const char* p) {
#if defined(__SSE2__)
  // 0x21-0x7E (signed compares: bytes from 0x80 up are negative), without
  // "#", "." and the grave accent.
  const __m128i low = _mm_set1_epi8(0x20);
  const __m128i high = _mm_set1_epi8(0x7F);
  const __m128i hash = _mm_set1_epi8('#');
  const __m128i dot = _mm_set1_epi8('.');
  const __m128i grave = _mm_set1_epi8('`');
  const auto jis7 = [&](std::size_t at) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i in_range = _mm_and_si128(_mm_cmpgt_epi8(x, low), _mm_cmplt_epi8(x, high));
    const __m128i left_out = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, hash), _mm_cmpeq_epi8(x, dot)), _mm_cmpeq_epi8(x, grave));
    return _mm_andnot_si128(left_out, in_range);
  };
  // Five loads of 16 cover the 78 bytes, the last two overlapping.
  const __m128i all = _mm_and_si128(
      _mm_and_si128(_mm_and_si128(jis7(0), jis7(16)), _mm_and_si128(jis7(32), jis7(48))),
      jis7(k_jis7_header_line - 16));
  return _mm_movemask_epi8(all) == 0xFFFF;
#else
  return std::all_of(p, p + k_jis7_header_line,
                     [](char c) { return jis7_bytes()[static_cast<unsigned char>(c)]; });
#endif
}

// The "!" headers of the line as the format's plain reading sees it, where
// a carriage return is dropped wherever it stands: a header may run across
// one (`inner_cr`: the line holds such a return). Every other byte is kept,
// so a run of jis7 characters is what it is in the raw text. From raw
// offset `from` on, `skip` aside (tried as the line stood). With
// `pieces_searched`, a run the piece searches read the same way is left to
// them.
void search_across_returns(const LogText& text, const LineSpan& line, std::size_t from,
                           std::size_t skip, bool inner_cr, bool pieces_searched, Collector& out) {
  const char* base = text.bytes.data();
  std::size_t x = from;
  while (x < line.end) {
    const void* hit = std::memchr(base + x, '!', line.end - x);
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

// Whether the line holds a carriage return other than one that ends it.
bool has_inner_cr(const LogText& text, const LineSpan& line) {
  if (text.cr_only || line.end == line.begin) return false;
  const std::size_t last = line.end - 1;
  const void* cr = std::memchr(text.bytes.data() + line.begin, k_cr, last - line.begin);
  return cr != nullptr;
}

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
                      const Kinds& kinds, Collector& out) {
  const bool inner_cr = has_inner_cr(text, line);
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
  const Kinds kinds = kinds_of(target);
  Collector out(target);
  // Where the line's first character stands (tried already, unless the
  // line is read screen first).
  std::size_t first = line.begin;
  while (first < line.end && is_dropped(static_cast<unsigned char>(text.bytes[first]))) ++first;
  search_fallbacks(text, line, start_tried ? first : SIZE_MAX, kinds, out);
  if (!start_tried && out.empty()) {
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
  const Kinds kinds = kinds_of(target);
  Collector out(target);
  out.seen(first.kind, first.at);
  if (long_line)
    search_across_returns(text, line, first.at + first_length, SIZE_MAX, inner_cr, false, out);
  if (inner_cr) {
    // The pieces after the first carriage return, whole.
    std::size_t at = piece_end(text, line, line.begin);
    while (at < line.end) {
      ++at;
      const std::size_t end = piece_end(text, line, at);
      if (end > at) search_piece(text, line, at, end, false, kinds, out);
      at = end;
    }
  }
  out.deliver();
}

}  // namespace ish::lines
