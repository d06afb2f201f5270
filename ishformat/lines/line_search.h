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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ish::lines::detail {

inline constexpr char k_cr = '\r';
inline constexpr char k_lf = '\n';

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
  // Whether anything was kept since it was made, delivered or not.
  bool found_any() const { return m_delivered || m_count != 0; }

  // A record handed on already at raw offset `at`, which is not handed on
  // again.
  void seen(RecordKind kind, std::size_t at) {
    m_seen = true;
    m_seen_kind = kind;
    m_seen_at = at;
  }

  void deliver() {
    Entry* entries = m_more.empty() ? m_inline.data() : m_more.data();
    // In text order, keeping the order of two at one place: they come
    // nearly sorted, and a line gives few.
    for (std::size_t i = 1; i < m_count; ++i) {
      for (std::size_t j = i; j > 0 && entries[j].match.at < entries[j - 1].match.at; --j)
        std::swap(entries[j], entries[j - 1]);
    }
    for (std::size_t i = 0; i < m_count; ++i) {
      const Match& match = entries[i].match;
      if (i > 0 && entries[i - 1].match.at == match.at && entries[i - 1].match.kind == match.kind)
        continue;
      if (m_seen && match.at == m_seen_at && match.kind == m_seen_kind) continue;
      m_target.take(match, entries[i].store.data());
    }
    m_delivered = m_delivered || m_count != 0;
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
  bool m_delivered = false;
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
// Where the piece that holds raw offset `at` of `line` begins: after the
// last CR before it, or at the line's start.
std::size_t last_cr_before(const LogText& text, const LineSpan& line, std::size_t at);
// Whether the 78 bytes at `p` are all jis7 characters (the characters of
// a "!" header line). Inline: the header scan asks it of nearly every line
// of ISH text.
inline bool jis7_header_width(const char* p) {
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
// their characters or more; true when one was found.
bool search_wrapped(const LogText& text, const LineSpan& line, std::size_t end,
                    const ScreenLine& first, const Kinds& kinds, Recoding recoding, Collector& out);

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
// so a run of jis7 characters is what it is in the raw text. Those that
// start at raw offsets [from, to), `skip` aside (tried as the line stood).
// With `pieces_searched`, a run the piece searches read the same way is
// left to them.
void search_across_returns(const LogText& text, const LineSpan& line, std::size_t from,
                           std::size_t skip, bool inner_cr, bool pieces_searched, Collector& out,
                           std::size_t to = SIZE_MAX);

// The pieces of a line with carriage returns inside, from the one that
// begins at raw offset `at` on, one after another: each searched with the
// kinds its target wants once the records before it are taken (a header in
// an earlier piece starts a file whose data lines follow in later ones: a
// log saved with CR line ends pasted into one with CR LF), with the headers
// that start in it and run across a carriage return. `skip` as for
// search_across_returns.
void search_pieces_in_order(const LogText& text, const LineSpan& line, std::size_t at,
                            std::size_t skip, RecordTarget& target, Collector& out);

}  // namespace ish::lines::detail
