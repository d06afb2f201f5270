#pragma once
// What the line reader's searches share (internal to ishformat/lines): the
// records one line gave, put in order; the kinds looked for; the search of
// one piece of a line between carriage returns (piece_search.cpp) and of a
// line as the format's plain reading sees it (plain_reading.cpp).

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ishformat/lines/line_recovery.h"

namespace ish::lines::detail {

inline constexpr char k_cr = '\r';
inline constexpr char k_lf = '\n';

// The records found in one line, put in text order before they are handed
// on: a record found by two readings of the same bytes is handed on once.
// The searches hand them on a piece at a time (every record a piece's
// searches find begins in it), so what is held is the records of one piece
// between carriage returns, however many the line has; a few are held
// without taking memory.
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
    m_found |= 1u << static_cast<unsigned>(kind);
    return true;
  }

  // Whether a record of the kinds `bits` (1 << RecordKind) was found in the
  // line, handed on or not.
  bool found(unsigned bits) const { return (m_found & bits) != 0; }

  // A record handed on already at raw offset `at`, which is not handed on
  // again.
  void seen(RecordKind kind, std::size_t at) {
    m_seen = true;
    m_seen_kind = kind;
    m_seen_at = at;
  }

  // Hands on what is held, in text order; every record offered later
  // begins after it.
  void deliver() {
    Entry* entries = m_more.empty() ? m_inline.data() : m_more.data();
    // In text order, keeping the order of two at one place: they come
    // nearly sorted, and a piece mostly gives few.
    const auto before = [](const Entry& a, const Entry& b) { return a.match.at < b.match.at; };
    if (m_count <= k_inline) {
      for (std::size_t i = 1; i < m_count; ++i) {
        for (std::size_t j = i; j > 0 && before(entries[j], entries[j - 1]); --j)
          std::swap(entries[j], entries[j - 1]);
      }
    } else {
      std::stable_sort(entries, entries + m_count, before);
    }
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
  unsigned m_found = 0;  // the kinds found, as bits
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

inline Kinds kinds_of(const RecordTarget& target) {
  return {true, target.wants_jis8_headers(), target.data_mode()};
}

inline bool wants_recoding(const Kinds& kinds) {
  return kinds.jis8_header || (kinds.data && *kinds.data != Mode::jis7);
}

// Where the piece that begins at `at` of `line` ends: its next CR, or the
// line's end.
std::size_t piece_end(const LogText& text, const LineSpan& line, std::size_t at);
// Whether the 78 bytes at `p` are all jis7 characters (the characters of
// a "!" header line).
bool jis7_header_width(const char* p);

// The record of one of `kinds` that starts at index `p` of `text`, if any:
// its kind and length (0 when none). The run checks are asked with rising
// `p`.
std::size_t record_at(const Kinds& kinds, std::string_view text, std::size_t p, RunCheck& j7,
                      RunCheck& j8, RunCheck* data, RecordKind& kind);

// The text of raw[begin, end) in `recoding`, appended to `out`. With
// `only_if_changed`, false (and nothing appended) when that recoding would
// read it no differently from the screen text.
bool recoded_text(std::string_view raw, std::size_t begin, std::size_t end, Recoding recoding,
                  bool only_if_changed, ScreenLine& out);

// A piece whose characters `first` end in the start of a record that goes
// on in the pieces after it (the piece ends at raw offset `end` of
// `line`): those pieces joined to it, a prefix repeated before each taken
// off, and searched for records that begin in `first` with a quarter of
// their characters or more; true when one was found (wrapped_pieces.cpp).
bool search_wrapped(const LogText& text, const LineSpan& line, std::size_t end,
                    const ScreenLine& first, const Kinds& kinds, Recoding recoding, Collector& out);
// Whether search_wrapped() could find anything for a piece of characters
// `first`: a look at its end alone.
bool may_be_wrapped(std::string_view first, const Kinds& kinds);

// Whether the line holds a carriage return other than one that ends it.
bool has_inner_cr(const LogText& text, const LineSpan& line);

// A piece [begin, end) of a line: at its start in every reading (as the
// screen showed it, in the kanji codes it may have come in), then inside
// it, then joined with the next piece; the first that finds something ends
// it. `start_tried`: its screen text is the line as it stands, whose start
// was tried already.
void search_piece(const LogText& text, const LineSpan& line, std::size_t begin, std::size_t end,
                  bool start_tried, const Kinds& kinds, Collector& out);

// The "!" headers of the line as the format's plain reading sees it, where
// a carriage return is dropped wherever it stands: a header may run across
// one (`inner_cr`: the line holds such a return). Every other byte is kept,
// so a run of jis7 characters is what it is in the raw text. The headers
// that begin in [from, piece_end) of the piece that begins at `piece_begin`
// (the whole line when its pieces are not searched), `skip` aside (tried as
// the line stood). With `pieces_searched`, a run the piece searches read
// the same way is left to them.
struct PlainSearch {
  std::size_t piece_begin = 0;
  std::size_t piece_end = 0;
  std::size_t from = 0;
  std::size_t skip = SIZE_MAX;
  bool inner_cr = false;
  bool pieces_searched = false;
};
void search_across_returns(const LogText& text, const LineSpan& line, const PlainSearch& search,
                           Collector& out);

}  // namespace ish::lines::detail
