#include "ishformat/lines/header_scan.h"

#include <string.h>  // memrchr, where the C library has it

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ishformat/codec/jis7.h"
#include "ishformat/file_header.h"
#include "ishformat/lines/control_bytes.h"
#include "ishformat/lines/header_gates.h"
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

// Where the line at `at` ends (past its line end) when it is exactly 78
// jis7 characters that do not begin with "!": such a line holds no header
// (one in it would begin it) and joins none (a record begun in one run of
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

// Hands on every "!" header that the header parser takes; the caller
// judges the rest.
class HeaderScan::Target final : public RecordTarget {
 public:
  explicit Target(HeaderLines& out) : m_out(out) {}
  std::optional<Mode> data_mode() const override { return std::nullopt; }
  bool wants_jis8_headers() const override { return m_jis8; }
  // Whether "#" headers are looked for in the lines read next (all of them,
  // unless the quick tests rule them out of a line).
  void want_jis8(bool wanted) { m_jis8 = wanted; }
  // A header as ish's decoder takes one (the shared header parser), so that
  // the reading goes the same way for both: kept as its length and its
  // characters.
  bool check(RecordKind kind, std::string_view text, unsigned char* store) override {
    if (kind == RecordKind::data || !parse_header_line(text)) return false;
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
  bool m_jis8 = true;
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
  const bool jis7 = could_hold_jis7_header(text, line);
  const bool jis8 = could_hold_jis8_header(text, line);
  if (!jis7 && !jis8) return;
  m_target->want_jis8(jis8);
  read_line(text, line, *m_target);
  m_target->want_jis8(true);
}

}  // namespace ish::lines
