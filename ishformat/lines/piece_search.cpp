#include <algorithm>
#include <cstring>

#include "ishformat/lines/control_bytes.h"
#include "ishformat/lines/converted_text.h"
#include "ishformat/lines/line_search.h"
#include "ishformat/lines/screen_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ish::lines::detail {

namespace {

// A piece is read in windows of this many raw bytes, each overlapping the
// one before by k_overlap bytes, so that a very long line costs no more
// memory than a window; a record in the overlap is taken from the later one.
constexpr std::size_t k_window = 16 << 10;
constexpr std::size_t k_overlap = 512;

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

}  // namespace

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

namespace {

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
  // No record starts where fewer characters than the shortest are left.
  std::size_t shortest = SIZE_MAX;
  if (kinds.jis7_header) shortest = k_jis7_header_line;
  if (kinds.jis8_header) shortest = std::min(shortest, k_jis8_header_line);
  if (kinds.data) shortest = std::min(shortest, mode_info(*kinds.data).line);
  if (text.size() < shortest) return false;
  to = std::min(to, text.size() - shortest + 1);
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

bool has_byte_from_0x80(std::string_view raw, std::size_t begin, std::size_t end) {
  std::size_t i = begin;
#if defined(__SSE2__)
  for (; i + 16 <= end; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw.data() + i));
    if (_mm_movemask_epi8(x) != 0) return true;
  }
#endif
  for (; i < end; ++i) {
    if (static_cast<unsigned char>(raw[i]) >= 0x80) return true;
  }
  return false;
}

// Whether raw[begin, end) switches an ISO-2022-JP character set (ESC "$",
// ESC "(" "I", or SO).
bool has_iso_2022_switch(std::string_view raw, std::size_t begin, std::size_t end) {
  const char* base = raw.data();
  if (std::memchr(base + begin, 0x0E, end - begin)) return true;
  for (std::size_t i = begin; i < end; ++i) {
    const void* esc = std::memchr(base + i, k_esc, end - i);
    if (!esc) return false;
    i = static_cast<std::size_t>(static_cast<const char*>(esc) - base);
    if (i + 1 < end &&
        (raw[i + 1] == '$' || (raw[i + 1] == '(' && i + 2 < end && raw[i + 2] == 'I')))
      return true;
  }
  return false;
}

}  // namespace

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
    case Recoding::utf_8:
      if (only_if_changed && !utf8_look(raw, begin, end).utf8) return false;
      utf8_text(raw, begin, end, out);
      return true;
    case Recoding::web_page:
      if (only_if_changed && !has_web_markup(raw, begin, end)) return false;
      web_page_text(raw, begin, end, out);
      return true;
  }
  return false;
}

namespace {

// A piece shorter than a record, or a record's start behind a prefix,
// joined with the pieces after it (wrapped_pieces.cpp); true when one was
// found.
bool search_joined(const LogText& text, const LineSpan& line, std::size_t end,
                   const PieceView& piece, const Kinds& kinds, Recoding recoding, Collector& out) {
  const std::string_view first = piece.text();
  if (!may_be_wrapped(first, kinds)) return false;
  ScreenLine joined;
  for (std::size_t i = 0; i < first.size(); ++i)
    joined.put(static_cast<unsigned char>(first[i]), piece.from(i));
  return search_wrapped(text, line, end, joined, kinds, recoding, out);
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
// window from index `skip` of its first one (given as `first` when it was
// read already); true when something was found.
bool search_windows(const LogText& text, const LineSpan& line, std::size_t begin, std::size_t end,
                    Recoding recoding, std::size_t skip, const Kinds& kinds, Collector& out,
                    const PieceView* first = nullptr) {
  bool found = false;
  for (std::size_t from = begin;;) {
    const std::size_t to = end - from > k_window ? from + k_window : end;
    const bool last = to == end;
    ScreenLine screen;
    std::optional<PieceView> piece;
    if (from == begin && first) {
      piece.emplace(*first);
    } else if (!window_text(text, from, to, recoding, screen, piece)) {
      return found;
    }
    SearchPlace place;
    place.skip_below = from == begin ? skip : 0;
    place.accept_before = last ? SIZE_MAX : to - k_overlap;
    place.at_start = Found::inside;
    place.recoding = recoding;
    place.after = line.next;
    if (place.skip_below < piece->text().size())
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
  if (reach == Reach::inside)
    return search_windows(text, line, begin, end, recoding, 1, kinds, out);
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
  search_windows(text, line, begin, end, recoding, length, kinds, out, &*piece);
  return true;
}

constexpr std::size_t k_readings = 5;

// The readings of a piece, most likely first: as the screen showed it,
// then in the kanji codes it may have come in (ISO-2022-JP first when it
// switches character sets, as nothing else does; a web page's source
// first when it holds tags or entities, and UTF-8 first when it is
// UTF-8). UTF-8 and a page's entities can change jis7 lines too (0x5C read
// as the yen sign, "&lt;").
std::size_t recodings_of(const LogText& text, std::size_t begin, std::size_t end,
                         const Kinds& kinds, Recoding* order) {
  std::size_t n = 0;
  const bool iso = wants_recoding(kinds) && has_iso_2022_switch(text.bytes, begin, end);
  if (iso) order[n++] = Recoding::iso_2022_jp;
  if (has_web_markup(text.bytes, begin, end)) order[n++] = Recoding::web_page;
  const bool high = has_byte_from_0x80(text.bytes, begin, end);
  if (high && utf8_look(text.bytes, begin, end).utf8) order[n++] = Recoding::utf_8;
  order[n++] = Recoding::none;
  if (wants_recoding(kinds) && high) order[n++] = Recoding::euc_jp;
  return n;
}

}  // namespace

std::size_t piece_end(const LogText& text, const LineSpan& line, std::size_t at) {
  if (text.cr_only) return line.end;
  const void* cr = std::memchr(text.bytes.data() + at, k_cr, line.end - at);
  return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text.bytes.data()) : line.end;
}

void search_piece(const LogText& text, const LineSpan& line, std::size_t begin, std::size_t end,
                  bool start_tried, const Kinds& kinds, Collector& out) {
  Recoding order[k_readings];
  const std::size_t readings = recodings_of(text, begin, end, kinds, order);
  for (const Reach reach : {Reach::start, Reach::inside, Reach::joined}) {
    for (std::size_t i = 0; i < readings; ++i) {
      if (reach == Reach::start && start_tried && order[i] == Recoding::none) continue;
      if (search_piece_as(text, line, begin, end, order[i], reach, kinds, out)) return;
    }
  }
}

}  // namespace ish::lines::detail
