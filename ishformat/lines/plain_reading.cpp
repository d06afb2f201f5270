#include <algorithm>
#include <cstring>

#include "ishformat/lines/line_search.h"
#include "ishformat/lines/screen_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ish::lines::detail {

namespace {

// Whether the screen text of the piece [begin, end) shows the characters
// at raw offsets asked for (rising) other than the raw bytes: an escape
// sequence begun before them runs into them, or a backspace after them
// moves back over them. The piece's sequences are parsed once, front to
// back, as the screen text takes them.
class ScreenDifference {
 public:
  ScreenDifference(std::string_view raw, std::size_t begin, std::size_t end)
      : m_piece(raw.substr(0, end)), m_sequence_end(begin) {
    for (std::size_t i = end; i > begin; --i) {
      if (raw[i - 1] == 0x08) {
        m_last_backspace = i - 1;
        break;
      }
    }
  }

  bool differs_at(std::size_t at) {
    if (m_last_backspace != SIZE_MAX && m_last_backspace >= at) return true;
    for (;;) {
      if (at < m_sequence_end) return m_sequence_begin < at;
      if (m_next_escape == SIZE_MAX) {
        const void* esc =
            std::memchr(m_piece.data() + m_sequence_end, k_esc, m_piece.size() - m_sequence_end);
        m_next_escape =
            esc ? static_cast<std::size_t>(static_cast<const char*>(esc) - m_piece.data())
                : m_piece.size();
      }
      if (m_next_escape >= at) return false;
      m_sequence_begin = m_next_escape;
      m_sequence_end = m_next_escape + escape_sequence_at(m_piece, m_next_escape).length;
      m_next_escape = SIZE_MAX;
    }
  }

 private:
  std::string_view m_piece;
  std::size_t m_last_backspace = SIZE_MAX;
  std::size_t m_sequence_begin = 0;  // the sequence parsed last
  std::size_t m_sequence_end = 0;
  std::size_t m_next_escape = SIZE_MAX;  // the next ESC from m_sequence_end on, once looked for
};

}  // namespace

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

bool has_inner_cr(const LogText& text, const LineSpan& line) {
  if (text.cr_only || line.end == line.begin) return false;
  const std::size_t last = line.end - 1;
  const void* cr = std::memchr(text.bytes.data() + line.begin, k_cr, last - line.begin);
  return cr != nullptr;
}

void search_across_returns(const LogText& text, const LineSpan& line, const PlainSearch& search,
                           Collector& out) {
  const char* base = text.bytes.data();
  ScreenDifference screen(text.bytes, search.piece_begin, search.piece_end);
  std::size_t x = search.from;
  while (x < search.piece_end) {
    const void* hit = std::memchr(base + x, '!', search.piece_end - x);
    if (!hit) return;
    x = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    char window[k_jis7_header_line];
    const char* chars = nullptr;
    bool read_elsewhere = x == search.skip;
    if (line.end - x >= k_jis7_header_line && jis7_header_width(base + x)) {
      chars = base + x;
      if (search.pieces_searched) read_elsewhere = read_elsewhere || !screen.differs_at(x);
    } else if (search.inner_cr) {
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

}  // namespace ish::lines::detail
