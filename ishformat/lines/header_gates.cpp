#include "ishformat/lines/header_gates.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "ishformat/codec/jis7.h"
#include "ishformat/lines/control_bytes.h"
#include "ishformat/lines/converted_text.h"
#include "ishformat/lines/line_search.h"
#include "ishformat/lines/screen_text.h"

namespace ish::lines {

namespace {

constexpr std::size_t k_header = k_jis7_header_line;

bool is_jis7(char c) { return k_jis7_values[static_cast<unsigned char>(c)] != k_not_in_alphabet; }

// Where the characters of a line end: before its final CR, in a log whose
// lines end at LF.
std::size_t content_end(const LogText& text, const LineSpan& line) {
  if (!text.cr_only && line.end > line.begin && text.bytes[line.end - 1] == '\r')
    return line.end - 1;
  return line.end;
}

// The first `c` in [from, to) of the bytes at `p`, or SIZE_MAX. Inline,
// sixteen bytes at a time: the spans asked about are a line's, or shorter,
// and a call of the C library's search would cost more than the search.
inline std::size_t find_byte(const char* p, std::size_t from, std::size_t to, char c) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  const auto hits = [&](std::size_t at) {
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), wanted)));
  };
  for (; i + 16 <= to; i += 16) {
    if (const unsigned found = hits(i))
      return i + static_cast<std::size_t>(std::countr_zero(found));
  }
  if (i < to && to - from >= 16) {
    // The bytes left, in a block that overlaps the one before.
    const unsigned found = hits(to - 16) >> (i - (to - 16));
    return found ? i + static_cast<std::size_t>(std::countr_zero(found)) : SIZE_MAX;
  }
#endif
  for (; i < to; ++i) {
    if (p[i] == c) return i;
  }
  return SIZE_MAX;
}

// What both tests look at first: whether the `n` bytes at `p` hold a "!",
// and where their first "#" stands (SIZE_MAX: none), found in one pass.
struct Marks {
  bool bang = false;
  std::size_t hash = SIZE_MAX;
};
Marks find_marks(const char* p, std::size_t n) {
  Marks marks;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i bang = _mm_set1_epi8('!');
  const __m128i hash = _mm_set1_epi8('#');
  __m128i bangs = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    bangs = _mm_or_si128(bangs, _mm_cmpeq_epi8(x, bang));
    const auto hashes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, hash)));
    if (hashes != 0 && marks.hash == SIZE_MAX)
      marks.hash = i + static_cast<std::size_t>(std::countr_zero(hashes));
  }
  if (i < n && n >= 16) {
    // The last bytes in a block that overlaps the one before.
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    bangs = _mm_or_si128(bangs, _mm_cmpeq_epi8(x, bang));
    const auto hashes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, hash)));
    if (hashes != 0 && marks.hash == SIZE_MAX)
      marks.hash = n - 16 + static_cast<std::size_t>(std::countr_zero(hashes));
    i = n;
  }
  marks.bang = _mm_movemask_epi8(bangs) != 0;
#endif
  for (; i < n; ++i) {
    if (p[i] == '!') marks.bang = true;
    if (p[i] == '#' && marks.hash == SIZE_MAX) marks.hash = i;
  }
  return marks;
}

// Whether a web page's reading of the `n` bytes at `p` may make a "!" of
// them where none stands: a numeric entity ("&#33;") begins with "&#".
// `hash`: the first "#" of the bytes (SIZE_MAX: none).
bool may_make_bang(const char* p, std::size_t n, std::size_t hash) {
  for (; hash != SIZE_MAX; hash = find_byte(p, hash + 1, n, '#')) {
    if (hash > 0 && p[hash - 1] == '&') return true;
  }
  return false;
}

bool is_clean(const char* p, std::size_t n) { return first_dropped(p, n) == n; }

// Whether the `n` bytes at `p` hold 16 printable ASCII characters in a row
// at a 16-byte boundary: every run of 31 or more holds such a block.
bool has_printable_block(const char* p, std::size_t n) {
  std::size_t i = (16 - reinterpret_cast<std::uintptr_t>(p) % 16) % 16;
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(0x20);
  const __m128i del = _mm_set1_epi8(0x7F);
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(p + i));
    // Signed: 0x21-0x7F are above the blank, 0x80-0xFF below it.
    const __m128i printable = _mm_andnot_si128(_mm_cmpeq_epi8(x, del), _mm_cmpgt_epi8(x, blank));
    if (_mm_movemask_epi8(printable) == 0xFFFF) return true;
  }
  return false;
#else
  for (; i + 16 <= n; i += 16) {
    if (std::all_of(p + i, p + i + 16, [](char c) { return c > 0x20 && c < 0x7F; })) return true;
  }
  return false;
#endif
}

std::size_t jis7_run(const char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && is_jis7(p[i])) ++i;
  return i;
}

// Whether a line free of control bytes has a "!" (after its first
// character) with at least 77 jis7 characters after it.
bool has_inner_header_run(const char* p, std::size_t n) {
  if (!has_printable_block(p + 1, n - 1)) return false;
  std::size_t bang = SIZE_MAX;  // the first "!" of the current jis7 run
  for (std::size_t i = 1; i < n; ++i) {
    if (!is_jis7(p[i])) {
      bang = SIZE_MAX;
      continue;
    }
    if (p[i] == '!' && bang == SIZE_MAX) bang = i;
    if (bang != SIZE_MAX && i + 1 - bang >= k_header) return true;
  }
  return false;
}

// For a line free of control bytes: whether a header could begin in it and
// go on in the pieces after it (wrapped_pieces.cpp), which needs a "!" in
// its trailing jis7 run with a quarter of a header after it (a trailing
// run of a header's length or more is no wrapped header's start), and a
// next line that starts (behind the same prefix, when it has one) with
// enough jis7 characters, or with nothing else (wrapped on again), or is
// UTF-8. `run`: where the trailing jis7 run begins.
bool may_join(const LogText& text, const LineSpan& line, const char* p, std::size_t n,
              std::size_t run) {
  if (n - run >= k_header) return false;
  // The "!" that leaves the longest tail shorter than a header.
  const std::size_t from = std::max(run, n >= k_header ? n - k_header + 1 : 0);
  const std::size_t bang = find_byte(p, from, n, '!');
  if (bang == SIZE_MAX) return false;
  const std::size_t tail = n - bang;
  if (4 * tail < k_header || line.next >= text.bytes.size()) return false;
  const LineSpan next = line_at(text, line.next);
  const std::size_t next_end = content_end(text, next);
  const char* q = text.bytes.data() + next.begin;
  std::size_t m = next_end - next.begin;
  // An empty next line sends the join further on, and a next line with
  // control bytes reads otherwise on a screen: those are left to the
  // reading itself, as is one converted to UTF-8.
  if (m == 0 || !is_clean(q, m)) return true;
  if (utf8_look(text.bytes, next.begin, next_end).utf8) return true;
  if (run > 0 && m >= run && std::memcmp(q, p, run) == 0) {
    q += run;
    m -= run;
  }
  const std::size_t more = jis7_run(q, m);
  return more == m || tail + more >= k_header;
}

// The jis8 alphabet as two tables of sixteen bytes for a lookup of
// sixteen bytes at a time: entry `low` of the first has bit `high` set
// when byte 16 * high + low is in it (high 0-7), the second the same for
// high 8-15.
struct Jis8Tables {
  unsigned char rows_0_7[16] = {};
  unsigned char rows_8_15[16] = {};
};
constexpr Jis8Tables jis8_tables() {
  Jis8Tables tables;
  for (unsigned c = 0; c < 256; ++c) {
    if (!k_jis8_set[c]) continue;
    const unsigned high = c >> 4;
    unsigned char* row = high < 8 ? tables.rows_0_7 : tables.rows_8_15;
    row[c & 15] = static_cast<unsigned char>(row[c & 15] | (1u << (high & 7)));
  }
  return tables;
}
constexpr Jis8Tables k_jis8_tables = jis8_tables();

// Where the run that ends with `count` bytes from `from` begins, their
// bits (in its alphabet or not) being `bits`: after the last byte outside
// it, or at `from`.
std::size_t run_start(std::uint32_t bits, std::size_t from, std::size_t count) {
  const std::uint32_t other = ~bits & ((1u << count) - 1);
  return other ? from + static_cast<std::size_t>(31 - std::countl_zero(other)) + 1 : from;
}

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
// Bit i set when byte i of the sixteen at `p` is in the jis8 alphabet,
// with the byte shuffle that processors from SSSE3 on have.
__attribute__((target("ssse3"))) inline std::uint32_t jis8_bits(const char* p) {
  const __m128i rows_0_7 =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(k_jis8_tables.rows_0_7));
  const __m128i rows_8_15 =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(k_jis8_tables.rows_8_15));
  const __m128i bit_of_row =
      _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i low = _mm_and_si128(x, nibble);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), nibble);
  const __m128i upper = _mm_cmpgt_epi8(high, _mm_set1_epi8(7));
  const __m128i rows = _mm_or_si128(_mm_and_si128(upper, _mm_shuffle_epi8(rows_8_15, low)),
                                    _mm_andnot_si128(upper, _mm_shuffle_epi8(rows_0_7, low)));
  const __m128i bit = _mm_shuffle_epi8(bit_of_row, high);
  return static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(rows, bit), bit)));
}

// trailing_jis8_start() sixteen bytes at a time, for `n` bytes of 16 or
// more.
__attribute__((target("ssse3"))) std::size_t trailing_jis8_blocks(const char* p, std::size_t n,
                                                                  std::size_t stop) {
  std::size_t at = n;
  for (; at >= stop + 16; at -= 16) {
    const std::uint32_t bits = jis8_bits(p + at - 16);
    if (bits != 0xFFFF) return run_start(bits, at - 16, 16);
  }
  if (at == stop) return stop;
  // The bytes left, in a block that overlaps the last one looked at.
  const std::size_t block = at >= 16 ? at - 16 : 0;
  return run_start(jis8_bits(p + block) >> (stop - block), stop, at - stop);
}

bool has_byte_shuffle() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

// Where the trailing jis8 run of the `n` bytes at `p` begins, looked for
// no further back than a header's length: a run of a header's length or
// more gives n - k_jis8_header_line.
std::size_t trailing_jis8_start(const char* p, std::size_t n) {
  const std::size_t stop = n >= k_jis8_header_line ? n - k_jis8_header_line : 0;
  std::size_t at = n;
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
  if (has_byte_shuffle()) {
    if (n >= 16) return trailing_jis8_blocks(p, n, stop);
  }
#endif
  while (at > stop && k_jis8_set[static_cast<unsigned char>(p[at - 1])]) --at;
  return at;
}

// Whether `chars` (one reading of a line free of control bytes) holds a
// "#" with 78 jis8 characters after it, or ends in a "#" and at least a
// quarter of a header of jis8 characters (wrapped on) in a trailing jis8
// run shorter than a header (a longer one is no wrapped header's start).
// `first`: where its first "#" stands.
bool may_hold_jis8_run(std::string_view chars, std::size_t first) {
  const ByteSet& set = jis8_bytes();
  const std::size_t n = chars.size();
  // Inside: a "#" with a header's room after it. A "#" in the run of one
  // found short has a shorter run still: the next is looked for past it.
  const std::size_t last = n >= k_jis8_header_line ? n - k_jis8_header_line : 0;
  for (std::size_t i = n >= k_jis8_header_line && first <= last ? first : SIZE_MAX; i != SIZE_MAX;
       i = find_byte(chars.data(), i, last + 1, '#')) {
    std::size_t run = i;
    while (run < n && run - i < k_jis8_header_line && set[static_cast<unsigned char>(chars[run])])
      ++run;
    if (run - i >= k_jis8_header_line) return true;
    i = run == i ? i + 1 : run;
  }
  // Wrapped on: the trailing run, looked at up to a header's length.
  const std::size_t start = trailing_jis8_start(chars.data(), n);
  const std::size_t tail = n - start;
  if (tail >= k_jis8_header_line || 4 * tail < k_jis8_header_line) return false;
  const std::size_t hash = first >= start ? first : find_byte(chars.data(), start, n, '#');
  return hash != SIZE_MAX && 4 * (n - hash) >= k_jis8_header_line;
}

// The first byte from 0x80 up of the `n` bytes at `p`, or n.
std::size_t first_from_0x80(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const auto high = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
    if (high) return i + static_cast<std::size_t>(std::countr_zero(high));
  }
#endif
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

bool has_byte_from_0x80(const char* p, std::size_t n) { return first_from_0x80(p, n) < n; }

// Whether the `n` bytes at `p` may be UTF-8 with a character beyond
// ASCII, as utf8_look() asks, by a look at their first byte from 0x80 up
// alone: a UTF-8 text's is a lead byte (0xC2-0xF4) with a continuation
// byte (0x80-0xBF) after it.
bool may_be_utf8(const char* p, std::size_t n) {
  const std::size_t i = first_from_0x80(p, n);
  if (i + 1 >= n) return false;
  const auto lead = static_cast<unsigned char>(p[i]);
  const auto next = static_cast<unsigned char>(p[i + 1]);
  return lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF;
}

// The "#" runs of a reading, told its characters one by one: whether one
// of them may hold a "#" header (as may_hold_jis8_run()).
class Jis8Runs {
 public:
  void put(unsigned char c) {
    ++m_size;
    if (!jis8_bytes()[c]) {
      m_hash = SIZE_MAX;
      m_run = m_size;
      return;
    }
    if (c == '#' && m_hash == SIZE_MAX) m_hash = m_size - 1;
    if (m_hash != SIZE_MAX && m_size - m_hash >= k_jis8_header_line) m_inside = true;
  }
  bool may_hold() const {
    return m_inside || (m_hash != SIZE_MAX && 4 * (m_size - m_hash) >= k_jis8_header_line &&
                        m_size - m_run < k_jis8_header_line);
  }

 private:
  std::size_t m_size = 0;
  std::size_t m_run = 0;          // where the current jis8 run begins
  std::size_t m_hash = SIZE_MAX;  // the first "#" of the current jis8 run
  bool m_inside = false;
};

// A quarter of a "#" header: the least of one a wrapped piece holds.
constexpr std::size_t k_quarter_jis8 = (k_jis8_header_line + 3) / 4;

// A first look at the EUC-JP reading of `n` bytes free of control bytes:
// false where no "#" run of it can hold a "#" header. Each character of
// that reading comes from one raw byte or more, so a "#" that starts a
// header inside it has 78 raw bytes after it; a short reading that ends in
// a quarter of a header needs a "#" with 20 raw bytes after it and nothing that
// breaks a run of jis8 characters from there to the end: an ASCII byte
// outside jis8, a blank (what a byte outside a code becomes), or a kanji of
// a JIS row other than 1 and 5 (whose Shift_JIS lead byte is no jis8
// character). The codes begin afresh at an ASCII byte, unless an SS3 in
// the two bytes before it takes it in. `first`: where the first "#" of the
// bytes stands.
bool may_hold_in_euc_jp(const unsigned char* p, std::size_t n, std::size_t first) {
  constexpr unsigned char k_ss2 = 0x8E;
  constexpr unsigned char k_ss3 = 0x8F;
  if (n < k_quarter_jis8) return false;
  const std::size_t last = n - k_quarter_jis8;  // the last place a "#" may start one
  const auto next_hash = [&](std::size_t from) -> std::size_t {
    return from > last ? SIZE_MAX
                       : find_byte(reinterpret_cast<const char*>(p), from, last + 1, '#');
  };
  std::size_t at = first <= last ? first : SIZE_MAX;
  if (at == SIZE_MAX) return false;
  if (n - at >= k_jis8_header_line) return true;
  for (std::size_t i = at; i < n;) {
    if ((i >= 1 && p[i - 1] == k_ss3) || (i >= 2 && p[i - 2] == k_ss3)) return true;
    bool broken = false;
    while (i < n && !broken) {
      const unsigned char c = p[i];
      const unsigned char next = i + 1 < n ? p[i + 1] : 0;
      if (c < 0x80) {
        broken = !jis8_bytes()[c];
        ++i;
      } else if (c == k_ss2 && next >= 0xA1 && next <= 0xDF) {
        i += 2;
      } else if (c >= 0xA1 && c <= 0xFE && next >= 0xA1 && next <= 0xFE) {
        broken = c != 0xA1 && c != 0xA5;
        i += 2;
      } else {
        broken = true;
        ++i;
      }
    }
    if (!broken) return true;
    at = next_hash(i);
    if (at == SIZE_MAX) return false;
    i = at;
  }
  return true;
}

// The EUC-JP reading of `n` bytes free of control bytes (as euc_jp_text()
// reads them), told to `runs`.
void euc_jp_runs(const unsigned char* p, std::size_t n, Jis8Runs& runs) {
  constexpr unsigned char k_ss2 = 0x8E;
  constexpr unsigned char k_ss3 = 0x8F;
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    const unsigned char next = i + 1 < n ? p[i + 1] : 0;
    if (c < 0x80) {
      runs.put(c);
      ++i;
    } else if (c == k_ss2 && next >= 0xA1 && next <= 0xDF) {
      runs.put(next);
      i += 2;
    } else if (c >= 0xA1 && c <= 0xFE && next >= 0xA1 && next <= 0xFE) {
      unsigned char bytes[2];
      const std::size_t count = jis_to_shift_jis(c & 0x7F, next & 0x7F, bytes);
      for (std::size_t k = 0; k < count; ++k) runs.put(bytes[k]);
      i += 2;
    } else {
      runs.put(' ');  // a blank for a code without a Shift_JIS form
      i += c == k_ss3 && i + 2 < n ? 3 : 1;
    }
  }
}

// Whether the EUC-JP reading of the `n` bytes at `p` (free of control
// bytes, the first "#" of them at `first`) may hold a "#" header: a first
// look, then its runs.
bool may_hold_in_euc_jp_runs(const char* p, std::size_t n, std::size_t first) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(p);
  if (!may_hold_in_euc_jp(bytes, n, first)) return false;
  Jis8Runs runs;
  euc_jp_runs(bytes, n, runs);
  return runs.may_hold();
}

bool is_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether a tag of a web page's markup may start at the "<" at `p[i]` of
// a line of `n` bytes: "<!", or "<" and "/" or not, then a name of up to
// twelve letters and digits before a ">", a blank, a "/" or a tab (what
// has_web_markup() asks before it looks the name up).
bool may_start_tag(const char* p, std::size_t n, std::size_t i) {
  constexpr std::size_t k_longest_name = 12;
  std::size_t at = i + 1;
  if (at < n && p[at] == '!') return true;
  if (at < n && p[at] == '/') ++at;
  std::size_t end = at;
  while (end < n && end - at < k_longest_name && is_alnum(static_cast<unsigned char>(p[end])))
    ++end;
  if (end == at || end >= n) return false;
  const char after = p[end];
  return after == '>' || after == ' ' || after == '/' || after == '\t';
}

// Whether a line of `n` bytes at `p` free of control bytes may hold a web
// page's markup, before has_web_markup() looks: an "&" with a ";" among
// the ten bytes after it (an entity), or a "<" that may start a tag with a
// ">" later on.
bool may_hold_markup(const char* p, std::size_t n) {
  constexpr std::size_t k_entity_reach = 10;  // the longest entity's ";" after its "&"
  for (std::size_t i = find_byte(p, 0, n, '&'); i != SIZE_MAX; i = find_byte(p, i + 1, n, '&')) {
    if (find_byte(p, i + 1, std::min(n, i + k_entity_reach + 1), ';') != SIZE_MAX) return true;
  }
  std::size_t i = find_byte(p, 0, n, '<');
  if (i == SIZE_MAX || find_byte(p, i + 1, n, '>') == SIZE_MAX) return false;
  for (; i != SIZE_MAX; i = find_byte(p, i + 1, n, '<')) {
    if (may_start_tag(p, n, i)) return true;
  }
  return false;
}

// Whether a line free of control bytes (its `n` characters at `p`) is a
// log's text converted to UTF-8 or a web page's source: read back, it may
// hold anything.
bool is_converted(const LogText& text, const LineSpan& line, const char* p, std::size_t n) {
  const std::size_t end = line.begin + n;
  if (may_be_utf8(p, n) && utf8_look(text.bytes, line.begin, end).utf8) return true;
  return may_hold_markup(p, n) && has_web_markup(text.bytes, line.begin, end);
}

// Where the trailing jis7 run of the `n` bytes at `p` begins, looked for
// no further back than a header's length: a run of a header's length or
// more gives n - k_header.
std::size_t trailing_jis7_start(const char* p, std::size_t n) {
  const std::size_t stop = n >= k_header ? n - k_header : 0;
  std::size_t at = n;
#if defined(__SSE2__)
  if (n >= 16) {
    // Bit i set when byte from + i is a jis7 character: 0x21-0x7E (signed
    // compares: bytes from 0x80 up are negative), without "#", "." and the
    // grave accent.
    const auto jis7_bits = [p](std::size_t from) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
      const __m128i in_range = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x20)),
                                             _mm_cmplt_epi8(x, _mm_set1_epi8(0x7F)));
      const __m128i left_out = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('#')),
                                                         _mm_cmpeq_epi8(x, _mm_set1_epi8('.'))),
                                            _mm_cmpeq_epi8(x, _mm_set1_epi8('`')));
      return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_andnot_si128(left_out, in_range)));
    };
    for (; at >= stop + 16; at -= 16) {
      const std::uint32_t bits = jis7_bits(at - 16);
      if (bits != 0xFFFF) return run_start(bits, at - 16, 16);
    }
    if (at == stop) return stop;
    // The bytes left, in a block that overlaps the last one looked at.
    const std::size_t block = at >= 16 ? at - 16 : 0;
    return run_start(jis7_bits(block) >> (stop - block), stop, at - stop);
  }
#endif
  while (at > stop && is_jis7(p[at - 1])) --at;
  return at;
}

// The "!" test of a line free of control bytes (its `n` characters at `p`,
// `marks` found in them).
bool jis7_in_clean_line(const LogText& text, const LineSpan& line, const char* p, std::size_t n,
                        const Marks& marks) {
  // A header's "!" has a quarter of a header after it at the least (a
  // wrapped one's), in every reading, and no reading makes more characters
  // of a line's bytes than there are: a "!" among the last bytes starts
  // none. Only a numeric entity ("&#33;") makes one where none stands.
  constexpr std::size_t k_quarter = (k_header + 3) / 4;
  if (!marks.bang || n < k_quarter || find_byte(p, 0, n - k_quarter + 1, '!') == SIZE_MAX)
    return may_make_bang(p, n, marks.hash) && is_converted(text, line, p, n);
  if (p[0] == '!' && n >= k_header && detail::jis7_header_width(p)) return true;
  if (n > k_header && find_byte(p, 1, n - k_header + 1, '!') != SIZE_MAX &&
      has_inner_header_run(p, n))
    return true;
  if (may_join(text, line, p, n, trailing_jis7_start(p, n))) return true;
  return is_converted(text, line, p, n);
}

// The "#" test of a line free of control bytes (`hash`: its first "#",
// SIZE_MAX for none).
bool jis8_in_clean_line(const LogText& text, const LineSpan& line, const char* p, std::size_t n,
                        std::size_t hash) {
  if (hash == SIZE_MAX) return false;
  // Every reading of it has at most a character for each byte: a header
  // needs a "#" with a quarter of a header after it.
  if (n >= k_quarter_jis8 && hash <= n - k_quarter_jis8) {
    // As it stands: a header inside, or the end of a line wrapped on.
    if (may_hold_jis8_run(std::string_view(p, n), hash)) return true;
    // Free of control bytes, it reads otherwise only as EUC-JP.
    if (has_byte_from_0x80(p, n) && may_hold_in_euc_jp_runs(p, n, hash)) return true;
  }
  return is_converted(text, line, p, n);
}

}  // namespace

HeaderChances could_hold_headers(const LogText& text, const LineSpan& line, bool clean, bool jis7,
                                 bool jis8) {
  const std::size_t end = content_end(text, line);
  const char* p = text.bytes.data() + line.begin;
  const std::size_t n = end - line.begin;
  HeaderChances chances;
  if (!clean && !is_clean(p, n)) {
    // Control bytes: a line with the kind's first byte is left to the
    // reading itself.
    const std::size_t raw = line.end - line.begin;
    const std::size_t hash = find_byte(p, 0, raw, '#');
    chances.jis7 = jis7 && (std::memchr(p, '!', raw) || may_make_bang(p, raw, hash));
    chances.jis8 = jis8 && hash != SIZE_MAX;
    return chances;
  }
  const Marks marks = find_marks(p, n);
  chances.jis7 = jis7 && jis7_in_clean_line(text, line, p, n, marks);
  chances.jis8 = jis8 && jis8_in_clean_line(text, line, p, n, marks.hash);
  return chances;
}

bool could_hold_jis7_header(const LogText& text, const LineSpan& line, bool clean) {
  return could_hold_headers(text, line, clean, true, false).jis7;
}

bool could_hold_jis8_header(const LogText& text, const LineSpan& line, bool clean) {
  return could_hold_headers(text, line, clean, false, true).jis8;
}

}  // namespace ish::lines
