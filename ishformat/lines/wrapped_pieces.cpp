// A line that a reader or mailer wrapped: the piece that holds its start,
// joined with the pieces after it until a record is whole. The start may
// stand behind a prefix (a time stamp, indentation, a prompt); the pieces
// after it may carry the same prefix again (quote marks put before every
// piece of a reply that was then wrapped anew), which is taken off.
#include <algorithm>
#include <optional>

#include "ishformat/lines/converted_text.h"
#include "ishformat/lines/line_search.h"

namespace ish::lines::detail {

namespace {

// Pieces put after the first at most: a line of 78 characters wrapped at
// 20 columns behind a quote prefix.
constexpr std::size_t k_most_pieces = 6;

// The number of characters at the end of `text` that are all in `set`.
std::size_t trailing_run(std::string_view text, const ByteSet& set) {
  std::size_t n = 0;
  while (n < text.size() && set[static_cast<unsigned char>(text[text.size() - 1 - n])]) ++n;
  return n;
}

// The pieces after the one that ends at `end` on `line`, not empty in
// `recoding`, one by one: later on the line, then on the k_join_reach lines
// after it (within the text).
class NextPieces {
 public:
  NextPieces(const LogText& text, const LineSpan& line, std::size_t end, Recoding recoding)
      : m_text(text), m_current(line), m_at(end), m_recoding(recoding) {}

  // The next piece into `out` (cleared first); false when there is none.
  // `after` becomes Match::after for a record that ends in it. A piece
  // read as it stands that is UTF-8 (the first piece may have held no
  // character beyond ASCII) sets `utf8`, and with `convert` is read back
  // from it.
  bool next(ScreenLine& out, std::size_t& after, bool convert, bool& utf8) {
    for (;;) {
      if (m_at < m_current.end) {
        ++m_at;  // past the CR that ended the piece
      } else {
        if (m_lines_on == k_join_reach || m_current.next >= m_text.bytes.size()) return false;
        m_current = line_at(m_text, m_current.next);
        ++m_lines_on;
        m_at = m_current.begin;
      }
      const std::size_t stop = std::min(piece_end(m_text, m_current, m_at), m_at + k_piece_limit);
      out.clear();
      Recoding recoding = m_recoding;
      if (recoding == Recoding::none && utf8_look(m_text.bytes, m_at, stop).utf8) {
        utf8 = true;
        if (convert) recoding = Recoding::utf_8;
      }
      recoded_text(m_text.bytes, m_at, stop, recoding, false, out);
      m_at = stop;
      if (out.size() > 0) {
        after = m_current.next;
        return true;
      }
    }
  }

 private:
  // More than any wrapped piece of a record needs.
  static constexpr std::size_t k_piece_limit = 1024;

  const LogText& m_text;
  LineSpan m_current;
  std::size_t m_at;
  Recoding m_recoding;
  int m_lines_on = 0;
};

// The kinds whose record could begin in the trailing run of `first` and
// not end in it: the run holds a quarter of the line or more, but less
// than a whole one.
Kinds wrappable_kinds(std::string_view first, const Kinds& kinds, std::size_t& longest_run) {
  Kinds wrappable;
  wrappable.jis7_header = false;
  longest_run = 0;
  const auto fits = [&](const ByteSet& set, std::size_t length) {
    const std::size_t run = trailing_run(first, set);
    const bool ok = run < length && 4 * run >= length;
    if (ok) longest_run = std::max(longest_run, run);
    return ok;
  };
  wrappable.jis7_header = kinds.jis7_header && fits(jis7_bytes(), k_jis7_header_line);
  wrappable.jis8_header = kinds.jis8_header && fits(jis8_bytes(), k_jis8_header_line);
  if (kinds.data && fits(mode_bytes(*kinds.data), mode_info(*kinds.data).line))
    wrappable.data = kinds.data;
  return wrappable;
}

std::size_t longest_line(const Kinds& kinds) {
  std::size_t length = 0;
  if (kinds.jis7_header) length = k_jis7_header_line;
  if (kinds.jis8_header) length = std::max(length, k_jis8_header_line);
  if (kinds.data) length = std::max(length, mode_info(*kinds.data).line);
  return length;
}

// `first`, then the pieces after it, each without its first `strip`
// characters where it starts with first's, until the text holds `want`
// characters (or the pieces run out). The line after the one the last
// piece is on goes to `after`. With `convert`, pieces read as they stand
// that are UTF-8 are read back from it; the result says whether there were
// such pieces.
bool join_pieces(const LogText& text, const LineSpan& line, std::size_t end, Recoding recoding,
                 bool convert, const ScreenLine& first, std::size_t strip, std::size_t want,
                 ScreenLine& joined, std::size_t& after) {
  joined = first;
  after = line.next;
  NextPieces pieces(text, line, end, recoding);
  ScreenLine piece;
  const std::string_view prefix = first.text().substr(0, strip);
  bool utf8 = false;
  for (std::size_t n = 0; n < k_most_pieces && joined.size() < want; ++n) {
    if (!pieces.next(piece, after, convert, utf8)) break;
    const std::string_view chars = piece.text();
    const std::size_t skip = chars.substr(0, strip) == prefix ? strip : 0;
    for (std::size_t i = skip; i < chars.size(); ++i)
      joined.put(static_cast<unsigned char>(chars[i]), piece.from(i));
  }
  return utf8;
}

// The records of `kinds` that begin at an index of `joined` in [from, to)
// and end past `first_size` with a quarter of them or more before it.
bool search_joined_text(const ScreenLine& joined, std::size_t from, std::size_t to,
                        std::size_t first_size, const Kinds& kinds, Recoding recoding,
                        std::size_t after, Collector& out) {
  const std::string_view both = joined.text();
  RunCheck j7(jis7_bytes(), both);
  RunCheck j8(jis8_bytes(), both);
  std::optional<RunCheck> data;
  if (kinds.data) data.emplace(mode_bytes(*kinds.data), both);
  bool found = false;
  for (std::size_t p = from; p < to;) {
    RecordKind kind;
    const std::size_t length = record_at(kinds, both, p, j7, j8, data ? &*data : nullptr, kind);
    Match match;
    match.found = Found::joined;
    match.recoding = recoding;
    match.at = joined.from(p);
    match.after = after;
    if (length != 0 && p + length > first_size && 4 * (first_size - p) >= length &&
        out.offer(kind, both.substr(p, length), match)) {
      found = true;
      p += length;
    } else {
      ++p;
    }
  }
  return found;
}

}  // namespace

bool may_be_wrapped(std::string_view first, const Kinds& kinds) {
  std::size_t run = 0;
  const Kinds wrappable = wrappable_kinds(first, kinds, run);
  return wrappable.jis7_header || wrappable.jis8_header || wrappable.data;
}

bool search_wrapped(const LogText& text, const LineSpan& line, std::size_t end,
                    const ScreenLine& first, const Kinds& kinds, Recoding recoding,
                    Collector& out) {
  std::size_t run = 0;
  const Kinds wrappable = wrappable_kinds(first.text(), kinds, run);
  if (!wrappable.jis7_header && !wrappable.jis8_header && !wrappable.data) return false;
  const std::size_t size = first.size();
  const std::size_t start = size - run;  // where the trailing run begins
  const std::size_t want = size + longest_line(wrappable);
  // The pieces as they stand: a prefix on the first piece only, or none.
  // The pieces as they stand, then (where some are UTF-8) read back from
  // it; the same with the prefix before the run taken off every piece that
  // has it again.
  ScreenLine joined;
  std::size_t after = line.next;
  for (const std::size_t strip : {std::size_t{0}, start}) {
    for (const bool convert : {false, true}) {
      const bool utf8 =
          join_pieces(text, line, end, recoding, convert, first, strip, want, joined, after);
      const Recoding read_as = convert ? Recoding::utf_8 : recoding;
      const std::size_t to = strip == 0 ? size : start + 1;
      if (joined.size() > size &&
          search_joined_text(joined, start, to, size, wrappable, read_as, after, out))
        return true;
      if (!utf8) break;
    }
    if (start == 0) break;
  }
  return false;
}

}  // namespace ish::lines::detail
