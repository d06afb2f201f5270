#include "ishformat/lines/header_scan.h"

#include <string.h>  // memrchr, where the C library has it

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis7.h"
#include "ishformat/file_header.h"
#include "ishformat/lines/control_bytes.h"
#include "ishformat/lines/converted_text.h"
#include "ishformat/lines/line_search.h"

namespace ish::lines {

namespace {

constexpr std::size_t k_header = k_jis7_header_line;
// A line is read once this many lines after it are in (the pieces a short
// line may be joined with).
constexpr int k_lines_ahead = k_join_reach;
// Bytes a line too long for the buffer is read again with, in its next part.
constexpr std::size_t k_overlap = 512;
// A window in which more than one line in this many bytes holds a "!" is
// ISH text or like it: the windows after it are walked line by line.
constexpr std::size_t k_dense_bytes = 256;
constexpr unsigned k_dense_windows = 8;

bool is_jis7(char c) { return k_jis7_values[static_cast<unsigned char>(c)] != k_not_in_alphabet; }

// The last line end in text[from, to), or `to` when there is none.
std::size_t last_line_end(const LogText& text, std::size_t from, std::size_t to) {
  const char* base = text.bytes.data();
  const auto last = [&](char c) -> std::size_t {
#if defined(__GLIBC__)
    const void* hit = memrchr(base + from, c, to - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) : to;
#else
    for (std::size_t i = to; i > from; --i) {
      if (base[i - 1] == c) return i - 1;
    }
    return to;
#endif
  };
  const std::size_t lf = last('\n');
  if (!text.cr_only) return lf;
  const std::size_t cr = last('\r');
  if (lf == to) return cr;
  if (cr == to) return lf;
  return std::max(lf, cr);
}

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
// its trailing jis7 run with a quarter of a header after it, and a next
// line that starts (behind the same prefix, when it has one) with enough
// jis7 characters, or with nothing else (wrapped on again), or is UTF-8.
bool may_join(const LogText& text, const LineSpan& line, const char* p, std::size_t n) {
  std::size_t run = n;
  while (run > 0 && is_jis7(p[run - 1])) --run;
  // The "!" that leaves the longest tail shorter than a header.
  const std::size_t from = std::max(run, n >= k_header ? n - k_header + 1 : 0);
  const void* bang = std::memchr(p + from, '!', n - from);
  if (!bang) return false;
  const std::size_t tail = n - static_cast<std::size_t>(static_cast<const char*>(bang) - p);
  // A line that is one jis7 run of a header's length or more is joined
  // with nothing (a record begun in it would end in it).
  if (4 * tail < k_header || (run == 0 && n >= k_header) || line.next >= text.bytes.size())
    return false;
  const LineSpan next = line_at(text, line.next);
  const std::size_t next_end = content_end(text, next);
  const char* q = text.bytes.data() + next.begin;
  std::size_t m = next_end - next.begin;
  // An empty next line sends the join further on, and a next line with
  // control bytes reads otherwise on a screen: those are left to the
  // reading itself.
  if (m == 0 || !is_clean(q, m)) return true;
  // One converted to UTF-8 is read back by the reading itself.
  if (utf8_look(text.bytes, next.begin, next_end).utf8) return true;
  if (run > 0 && m >= run && std::memcmp(q, p, run) == 0) {
    q += run;
    m -= run;
  }
  const std::size_t more = jis7_run(q, m);
  return more == m || tail + more >= k_header;
}

bool is_jis8(char c) { return k_j8_values[static_cast<unsigned char>(c)] != k_not_in_alphabet; }

// For a line free of control bytes: whether a "#" header could begin in it,
// whole or wrapped on: a "#" that begins a jis8 run of a whole header, or
// one that reaches the line's end with a quarter of a header. The first
// "#" of a run leaves it the longest tail, so one pass tells.
bool may_hold_jis8_header(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n;) {
    if (!is_jis8(p[i])) {
      ++i;
      continue;
    }
    std::size_t hash = SIZE_MAX;
    std::size_t end = i;
    for (; end < n && is_jis8(p[end]); ++end) {
      if (p[end] == '#' && hash == SIZE_MAX) hash = end;
    }
    if (hash != SIZE_MAX) {
      const std::size_t tail = end - hash;
      if (tail >= k_jis8_header_line || (end == n && 4 * tail >= k_jis8_header_line)) return true;
    }
    i = end;
  }
  return false;
}

// The fast tests for a line that holds a "!" or a "#": false only where
// reading it with read_line() cannot find a header.
bool could_hold_header(const LogText& text, const LineSpan& line) {
  const std::size_t end = content_end(text, line);
  const char* p = text.bytes.data() + line.begin;
  const std::size_t n = end - line.begin;
  if (!is_clean(p, n)) return true;
  if (n == 0) return false;
  if (std::memchr(p, '#', n) && may_hold_jis8_header(p, n)) return true;
  if (std::memchr(p, '!', n)) {
    if (p[0] == '!' && n >= k_header && detail::jis7_header_width(p)) return true;
    if (n > k_header && has_inner_header_run(p, n)) return true;
    if (may_join(text, line, p, n)) return true;
  }
  // Converted to UTF-8 or saved as a web page: read back whole.
  if (utf8_look(text.bytes, line.begin, end).utf8) return true;
  return has_web_markup(text.bytes, line.begin, end);
}

// Where the line at `at` ends (past its line end) when it is exactly 78
// jis7 characters that do not begin with "!": such a line holds no header
// (one in it would begin it), and joins none (a record begun in one run of
// jis7 characters of a header's length would end in it). 0 for any other
// line.
std::size_t end_of_plain_line(const LogText& text, std::size_t at) {
  const char* p = text.bytes.data() + at;
  const std::size_t left = text.bytes.size() - at;
  if (left <= k_header || p[0] == '!') return 0;
  std::size_t end = 0;
  if (p[k_header] == '\n' || (text.cr_only && p[k_header] == '\r')) {
    end = at + k_header + 1;
  } else if (p[k_header] == '\r' && left > k_header + 1 && p[k_header + 1] == '\n') {
    end = at + k_header + 2;
  }
  return end != 0 && detail::jis7_header_width(p) ? end : 0;
}

}  // namespace

// Hands on every "!" and "#" header whose check word holds (kept as its
// length and its characters); the caller's decoder judges the rest.
class HeaderScan::Target final : public RecordTarget {
 public:
  explicit Target(HeaderLines& out) : m_out(out) {}
  std::optional<Mode> data_mode() const override { return std::nullopt; }
  bool wants_jis8_headers() const override { return true; }
  bool check(RecordKind kind, std::string_view text, unsigned char* store) override {
    if (kind == RecordKind::jis7_header) {
      Jis7Record record;
      if (!decode_jis7(text, record) || !crc16_record_intact(record)) return false;
    } else if (kind != RecordKind::jis8_header || !parse_header_line(text)) {
      return false;
    }
    store[0] = static_cast<unsigned char>(text.size());
    std::memcpy(store + 1, text.data(), text.size());
    return true;
  }
  void take(const Match& match, const unsigned char* store) override {
    m_out.header_line(std::string_view(reinterpret_cast<const char*>(store + 1), store[0]),
                      match.found);
  }

 private:
  HeaderLines& m_out;
};

HeaderScan::HeaderScan(HeaderLines& out)
    : m_target(std::make_unique<Target>(out)), m_buffer(new char[k_buffer]) {}

HeaderScan::~HeaderScan() = default;

std::span<char> HeaderScan::room() {
  if (k_buffer - m_size < k_read) read_held(false);
  return {m_buffer.get() + m_size, std::min(k_read, k_buffer - m_size)};
}

void HeaderScan::filled(std::size_t bytes) {
  m_size += std::min(bytes, k_buffer - m_size);
  if (m_size >= k_read) read_held(false);
}

void HeaderScan::finish() { read_held(true); }

void HeaderScan::read_held(bool text_ended) {
  if (!m_decided) {
    if (!text_ended && m_size < k_line_end_probe) return;
    m_cr_only = is_cr_only(std::string_view(m_buffer.get(), m_size));
    m_decided = true;
  }
  const LogText text{std::string_view(m_buffer.get(), m_size), m_cr_only};
  std::size_t keep_from = m_size;  // what is moved to the front afterwards
  if (text_ended) {
    read_lines(text, 0, m_size);
  } else {
    // The lines that end at or before the (k_lines_ahead + 1)th last line
    // end have k_lines_ahead whole lines after them.
    std::size_t end = m_size;
    int ends = 0;
    for (; ends <= k_lines_ahead; ++ends) {
      const std::size_t found = last_line_end(text, 0, end);
      if (found == end) break;
      end = found;
    }
    if (ends > k_lines_ahead) {
      keep_from = read_lines(text, 0, end + 1);
    } else if (m_size == k_buffer) {
      // Not enough lines in a full buffer: it is read as if the text ended
      // here, and its last bytes again as the start of what follows.
      read_lines(text, 0, m_size);
      keep_from = m_size - k_overlap;
    } else {
      return;
    }
  }
  std::memmove(m_buffer.get(), m_buffer.get() + keep_from, m_size - keep_from);
  m_size -= keep_from;
}

std::size_t HeaderScan::read_lines(const LogText& text, std::size_t begin, std::size_t limit) {
  if (m_every_line) {
    std::size_t at = begin;
    while (at < limit) {
      const LineSpan line = line_at(text, at);
      read_line(text, line, *m_target);
      at = line.next;
    }
    return at;
  }
  m_bang_lines = 0;
  const bool dense = m_dense_windows > 0;
  const std::size_t done = dense ? read_dense(text, begin, limit) : read_sparse(text, begin, limit);
  if (m_bang_lines * k_dense_bytes > limit - begin) {
    m_dense_windows = k_dense_windows;
  } else if (m_dense_windows > 0) {
    --m_dense_windows;
  }
  return done;
}

std::size_t HeaderScan::read_sparse(const LogText& text, std::size_t begin, std::size_t limit) {
  const char* base = text.bytes.data();
  std::size_t at = begin;
  // The next "!" and the next "#" at or after `at`, each searched for again
  // only once `at` has passed it.
  const auto find = [&](char c) {
    const void* hit = std::memchr(base + at, c, limit - at);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) : limit;
  };
  std::size_t next_bang = find('!');
  std::size_t next_hash = find('#');
  while (at < limit) {
    if (next_bang < at) next_bang = find('!');
    if (next_hash < at) next_hash = find('#');
    const std::size_t bang = std::min(next_bang, next_hash);
    if (bang >= limit) return limit;
    const std::size_t before = last_line_end(text, at, bang);
    const LineSpan line = line_at(text, before == bang ? at : before + 1);
    ++m_bang_lines;
    consider(text, line);
    at = line.next;
  }
  return at;
}

std::size_t HeaderScan::read_dense(const LogText& text, std::size_t begin, std::size_t limit) {
  const char* base = text.bytes.data();
  std::size_t at = begin;
  while (at < limit) {
    if (const std::size_t end = end_of_plain_line(text, at)) {
      ++m_bang_lines;  // ISH text, for the count of how dense the text is
      at = end;
      continue;
    }
    const LineSpan line = line_at(text, at);
    if (std::memchr(base + line.begin, '!', line.end - line.begin) ||
        std::memchr(base + line.begin, '#', line.end - line.begin)) {
      ++m_bang_lines;
      consider(text, line);
    }
    at = line.next;
  }
  return at;
}

void HeaderScan::consider(const LogText& text, const LineSpan& line) {
  if (could_hold_header(text, line)) read_line(text, line, *m_target);
}

}  // namespace ish::lines
