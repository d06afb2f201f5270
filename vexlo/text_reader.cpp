#include "vexlo/text_reader.h"

#include <string.h>  // memrchr, where the C library has it

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <iterator>

namespace vexlo {

namespace {

constexpr std::size_t k_block = 128 << 10;
constexpr char k_ctrl_z = 0x1A;
// A window in which more than one passed-over `first` came in this many
// bytes is followed by k_walk_windows windows walked line by line; then one
// is searched again, to see whether `first` is still that common.
constexpr std::size_t k_dense_hits = 256;
constexpr unsigned k_walk_windows = 15;

// Characters of [begin, end) once its carriage returns are dropped.
std::size_t characters_in(const char* begin, const char* end) {
  return static_cast<std::size_t>(end - begin) -
         static_cast<std::size_t>(std::count(begin, end, '\r'));
}

// The last line feed in [begin, end), or null. Where the C library has a
// backward byte search it is used: a scan for header lines asks this once
// for every "!" it meets, and on a log full of ISH text that is nearly every
// line.
const char* last_line_feed(const char* begin, const char* end) {
#if defined(__GLIBC__)
  return static_cast<const char*>(memrchr(begin, '\n', static_cast<std::size_t>(end - begin)));
#else
  const auto lf =
      std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(begin), '\n');
  return lf.base() == begin ? nullptr : lf.base() - 1;
#endif
}

// How far a walk through the lines can pass over them unseen: the start of
// the first block of 64 bytes from `from` in which `first` follows a line
// feed or a carriage return (it may begin a line), or that is the second
// block in a row without a line feed (a line there may be long enough to
// reach a piece boundary), or where less than a block is left before `end`.
// from[-1] must be readable. Without vector instructions, `from`.
//
// Shaped so because ISH text holds a "!" on most lines but hardly ever as a
// line's first character: comparing whole blocks with the byte before each
// byte finds the few line starts worth a look at the speed of a plain line
// count, where a search per line would cost a library call for every line.
// The 32-byte form is taken where the processor has it.
#if defined(__SSE2__)

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VEXLO_WIDE_BLOCKS 1
__attribute__((target("avx2"))) const char* plain_lines_end_wide(const char* from, const char* end,
                                                                 char first) {
  const __m256i line_feed = _mm256_set1_epi8('\n');
  const __m256i carriage_return = _mm256_set1_epi8('\r');
  const __m256i wanted = _mm256_set1_epi8(first);
  bool last_without_feed = false;
  const char* block = from;
  for (; end - block >= 64; block += 64) {
    __m256i starts = _mm256_setzero_si256();
    __m256i feeds = _mm256_setzero_si256();
    for (int k = 0; k < 64; k += 32) {
      const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + k));
      const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + k - 1));
      const __m256i feed = _mm256_cmpeq_epi8(before, line_feed);
      feeds = _mm256_or_si256(feeds, feed);
      const __m256i after_break = _mm256_or_si256(feed, _mm256_cmpeq_epi8(before, carriage_return));
      starts =
          _mm256_or_si256(starts, _mm256_and_si256(after_break, _mm256_cmpeq_epi8(here, wanted)));
    }
    if (!_mm256_testz_si256(starts, starts)) break;
    const bool without_feed = _mm256_testz_si256(feeds, feeds) != 0;
    if (without_feed && last_without_feed) break;
    last_without_feed = without_feed;
  }
  return block;
}
#endif

const char* plain_lines_end(const char* from, const char* end, char first) {
#if defined(VEXLO_WIDE_BLOCKS)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return plain_lines_end_wide(from, end, first);
#endif
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i carriage_return = _mm_set1_epi8('\r');
  const __m128i wanted = _mm_set1_epi8(first);
  bool last_without_feed = false;
  const char* block = from;
  for (; end - block >= 64; block += 64) {
    __m128i starts = _mm_setzero_si128();
    __m128i feeds = _mm_setzero_si128();
    for (int k = 0; k < 64; k += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k - 1));
      const __m128i feed = _mm_cmpeq_epi8(before, line_feed);
      feeds = _mm_or_si128(feeds, feed);
      const __m128i after_break = _mm_or_si128(feed, _mm_cmpeq_epi8(before, carriage_return));
      starts = _mm_or_si128(starts, _mm_and_si128(after_break, _mm_cmpeq_epi8(here, wanted)));
    }
    if (_mm_movemask_epi8(starts) != 0) break;
    const bool without_feed = _mm_movemask_epi8(feeds) == 0;
    if (without_feed && last_without_feed) break;
    last_without_feed = without_feed;
  }
  return block;
}

#else

const char* plain_lines_end(const char* from, const char*, char) { return from; }

#endif

// Appends [begin, end) without its carriage returns at `out`; returns the new end.
char* copy_characters(const char* begin, const char* end, char* out) {
  while (begin != end) {
    const void* cr = std::memchr(begin, '\r', static_cast<std::size_t>(end - begin));
    const char* stop = cr ? static_cast<const char*>(cr) : end;
    out = std::copy(begin, stop, out);
    begin = cr ? stop + 1 : end;
  }
  return out;
}

}  // namespace

TextReader::TextReader(platform::ByteSource& source)
    : m_source(&source), m_buffer(new char[k_block]) {}

TextReader::TextReader(std::string_view text) : m_at_end(true) {
  // The whole text is the one window; nothing is copied.
  const void* stop = text.empty() ? nullptr : std::memchr(text.data(), k_ctrl_z, text.size());
  m_pos = text.data();
  m_end = stop ? static_cast<const char*>(stop) : text.data() + text.size();
  m_line_mark = m_pos;
}

bool TextReader::refill() {
  // The place in the line survives the window.
  m_line_chars += characters_in(m_line_mark, m_end);
  m_line_mark = m_end;
  if (m_at_end) return false;
  const std::size_t got = m_source->read(m_buffer.get(), k_block);
  if (got == 0) {
    m_at_end = true;
    return false;
  }
  m_pos = m_line_mark = m_buffer.get();
  m_end = m_pos + got;
  if (const void* stop = std::memchr(m_pos, k_ctrl_z, got)) {
    m_end = static_cast<const char*>(stop);
    m_at_end = true;
  }
  return m_pos != m_end;
}

// Called with m_line_mark at m_pos.
bool TextReader::take_piece(std::string_view& piece) {
  const std::size_t line_chars = m_line_chars;
  char* const out = m_piece.data();
  std::size_t size = 0;
  bool line_ended = false;
  while (size < k_max_piece && !line_ended) {
    if (m_pos == m_end && !refill()) break;
    // At most `room` raw bytes hold at most `room` characters.
    const std::size_t room = std::min(k_max_piece - size, static_cast<std::size_t>(m_end - m_pos));
    const void* lf = std::memchr(m_pos, '\n', room);
    const char* stop = lf ? static_cast<const char*>(lf) + 1 : m_pos + room;
    size = static_cast<std::size_t>(copy_characters(m_pos, stop, out + size) - out);
    m_pos = stop;
    line_ended = lf != nullptr;
  }
  m_line_mark = m_pos;
  if (size == 0) return false;
  m_line_chars = line_ended ? 0 : line_chars + size;
  piece = std::string_view(out, size);
  return true;
}

// No piece starts between `from` and the line's next piece boundary (the
// next multiple of k_max_piece characters), and that boundary is at least as
// many raw bytes away from m_line_mark as it is characters: so when a line
// feed comes first, all of the line up to it is passed over at once, and the
// search for the next `first` starts on the next line.
void TextReader::pass_over_line(const char* from) {
  const std::size_t boundary = (m_line_chars / k_max_piece + 1) * k_max_piece;
  const std::size_t reach = boundary - m_line_chars;  // raw bytes after m_line_mark
  const char* const limit =
      static_cast<std::size_t>(m_end - m_line_mark) > reach ? m_line_mark + reach : m_end;
  if (from >= limit) {
    m_pos = from;
    return;
  }
  if (const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(limit - from))) {
    m_pos = m_line_mark = static_cast<const char*>(lf) + 1;
    m_line_chars = 0;
  } else {
    m_pos = limit;
  }
}

// Called at the start of a line (m_line_mark at m_pos, no characters of the
// line before it). Where `first` is common, as in ISH text with a "!" on
// most lines, looking only at the lines' first characters beats searching
// for `first`, which costs three byte searches for every line that holds
// one. A line whose first piece holds no line feed is left to the search for
// `first` at the end of that piece.
bool TextReader::walk_lines(char first) {
  const char* line = m_pos;
  for (;;) {
    const char* p = line;
    while (p != m_end && *p == '\r') ++p;  // no characters: the line's first one is after them
    if (p == m_end) break;
    if (*p == first) {
      m_pos = m_line_mark = p;
      m_line_chars = 0;
      return true;
    }
    // The plain lines that follow go by a block at a time; the walk goes on
    // from the start of the line where that stopped.
    const char* const stop = plain_lines_end(p + 1, m_end, first);
    if (const char* lf = last_line_feed(p, stop)) {
      line = lf + 1;
      continue;
    }
    const char* const limit =
        static_cast<std::size_t>(m_end - line) > k_max_piece ? line + k_max_piece : m_end;
    const char* const from = std::min(stop, limit);
    const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(limit - from));
    if (!lf) {
      m_line_mark = line;
      m_line_chars = 0;
      m_pos = limit;
      return false;
    }
    line = static_cast<const char*>(lf) + 1;
  }
  m_pos = m_end;
  m_line_mark = line;
  m_line_chars = 0;
  return false;
}

// Searches the window for `first`; true with m_pos at the piece it starts.
bool TextReader::find_first(char first) {
  const auto* hit =
      static_cast<const char*>(std::memchr(m_pos, first, static_cast<std::size_t>(m_end - m_pos)));
  const char* const upto = hit ? hit : m_end;
  if (const char* lf = last_line_feed(m_pos, upto)) {
    m_line_mark = lf + 1;
    m_line_chars = 0;
  }
  if (!hit) {
    m_pos = m_end;  // the window is passed over
    return false;
  }
  // A piece starts at the start of a line and after every full piece of it.
  // Within the first piece (fewer raw bytes than a piece holds) only the
  // line's start qualifies: nothing or carriage returns before the hit.
  const std::size_t raw = static_cast<std::size_t>(hit - m_line_mark);
  bool starts_piece;
  if (m_line_chars + raw < k_max_piece) {
    starts_piece =
        m_line_chars == 0 && std::all_of(m_line_mark, hit, [](char c) { return c == '\r'; });
  } else {
    m_line_chars += characters_in(m_line_mark, hit);
    m_line_mark = hit;
    starts_piece = m_line_chars % k_max_piece == 0;
  }
  if (starts_piece) {
    m_pos = m_line_mark = hit;  // m_line_chars already counts everything before the hit
    return true;
  }
  ++m_passed_hits;
  pass_over_line(hit + 1);
  return false;
}

void TextReader::choose_walk(std::size_t window) {
  if (m_walk_windows > 0) {
    --m_walk_windows;
  } else if (m_passed_hits * k_dense_hits > window) {
    m_walk_windows = k_walk_windows;
  }
  m_passed_hits = 0;
}

bool TextReader::next(std::string_view& piece) { return take_piece(piece); }

bool TextReader::next_beginning_with(char first, std::string_view& piece) {
  for (;;) {
    if (m_pos == m_end) {
      if (m_buffer && m_end) choose_walk(static_cast<std::size_t>(m_end - m_buffer.get()));
      if (!refill()) return false;
    }
    const bool found = m_walk_windows > 0 && m_line_chars == 0 && m_line_mark == m_pos
                           ? walk_lines(first)
                           : find_first(first);
    if (found) return take_piece(piece);
  }
}

}  // namespace vexlo
