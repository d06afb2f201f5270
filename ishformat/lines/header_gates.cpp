#include "ishformat/lines/header_gates.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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
// its trailing jis7 run with a quarter of a header after it (a line that is
// one jis7 run of a header's length or more joins nothing), and a next line
// that starts (behind the same prefix, when it has one) with enough jis7
// characters, or with nothing else (wrapped on again), or is UTF-8.
bool may_join(const LogText& text, const LineSpan& line, const char* p, std::size_t n) {
  std::size_t run = n;
  while (run > 0 && is_jis7(p[run - 1])) --run;
  // The "!" that leaves the longest tail shorter than a header.
  const std::size_t from = std::max(run, n >= k_header ? n - k_header + 1 : 0);
  const void* bang = std::memchr(p + from, '!', n - from);
  if (!bang) return false;
  const std::size_t tail = n - static_cast<std::size_t>(static_cast<const char*>(bang) - p);
  if (4 * tail < k_header || (run == 0 && n >= k_header) || line.next >= text.bytes.size())
    return false;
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

// Whether a line free of control bytes is a log's text converted to UTF-8
// or a web page's source: read back, it may hold anything.
bool is_converted(const LogText& text, std::size_t begin, std::size_t end) {
  return utf8_look(text.bytes, begin, end).utf8 || has_web_markup(text.bytes, begin, end);
}

}  // namespace

bool could_hold_jis7_header(const LogText& text, const LineSpan& line, bool clean) {
  const std::size_t end = content_end(text, line);
  const char* p = text.bytes.data() + line.begin;
  const std::size_t n = end - line.begin;
  if (!std::memchr(p, '!', line.end - line.begin)) return false;
  if (!clean && !is_clean(p, n)) return true;
  if (p[0] == '!' && n >= k_header && detail::jis7_header_width(p)) return true;
  if (n > k_header && has_inner_header_run(p, n)) return true;
  if (may_join(text, line, p, n)) return true;
  return is_converted(text, line.begin, end);
}

namespace {

// Whether `chars` (one reading of a line free of control bytes) holds a
// "#" with 78 jis8 characters after it, or ends in a "#" and at least a
// quarter of a header of jis8 characters (wrapped on).
bool may_hold_jis8_run(std::string_view chars) {
  const ByteSet& set = jis8_bytes();
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] != '#') continue;
    std::size_t run = i;
    while (run < chars.size() && set[static_cast<unsigned char>(chars[run])]) ++run;
    if (run - i >= k_jis8_header_line) return true;
    if (run == chars.size() && 4 * (run - i) >= k_jis8_header_line) return true;
    i = run == i ? i : run - 1;
  }
  return false;
}

bool has_byte_from_0x80(const char* p, std::size_t n) {
  return std::any_of(p, p + n, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The "#" runs of a reading, told its characters one by one: whether one
// of them may hold a "#" header (as may_hold_jis8_run()).
class Jis8Runs {
 public:
  void put(unsigned char c) {
    ++m_size;
    if (!jis8_bytes()[c]) {
      m_hash = SIZE_MAX;
      return;
    }
    if (c == '#' && m_hash == SIZE_MAX) m_hash = m_size - 1;
    if (m_hash != SIZE_MAX && m_size - m_hash >= k_jis8_header_line) m_inside = true;
  }
  bool may_hold() const {
    return m_inside || (m_hash != SIZE_MAX && 4 * (m_size - m_hash) >= k_jis8_header_line);
  }

 private:
  std::size_t m_size = 0;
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
// the two bytes before it takes it in.
bool may_hold_in_euc_jp(const unsigned char* p, std::size_t n) {
  constexpr unsigned char k_ss2 = 0x8E;
  constexpr unsigned char k_ss3 = 0x8F;
  if (n < k_quarter_jis8) return false;
  const std::size_t last = n - k_quarter_jis8;  // the last place a "#" may start one
  const auto next_hash = [&](std::size_t from) -> std::size_t {
    if (from > last) return SIZE_MAX;
    const void* hit = std::memchr(p + from, '#', last + 1 - from);
    return hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - p) : SIZE_MAX;
  };
  std::size_t at = next_hash(0);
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

}  // namespace

bool could_hold_jis8_header(const LogText& text, const LineSpan& line, bool clean) {
  const std::size_t end = content_end(text, line);
  const char* p = text.bytes.data() + line.begin;
  const std::size_t n = end - line.begin;
  if (!std::memchr(p, '#', line.end - line.begin)) return false;
  if (!clean && !is_clean(p, n)) return true;
  if (is_converted(text, line.begin, end)) return true;
  // Free of control bytes, every reading of it has at most a character
  // for each byte: a header needs a "#" with a quarter of a header after it.
  if (n < k_quarter_jis8 || !std::memchr(p, '#', n - k_quarter_jis8 + 1)) return false;
  // As it stands: a header inside, or the end of a line wrapped on.
  if (may_hold_jis8_run(std::string_view(p, n))) return true;
  // Free of control bytes, it reads otherwise only as EUC-JP.
  if (!has_byte_from_0x80(p, n)) return false;
  if (!may_hold_in_euc_jp(reinterpret_cast<const unsigned char*>(p), n)) return false;
  Jis8Runs runs;
  euc_jp_runs(reinterpret_cast<const unsigned char*>(p), n, runs);
  return runs.may_hold();
}

}  // namespace ish::lines
