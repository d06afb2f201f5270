#include "ishformat/lines/screen_text.h"

#include <algorithm>
#include <cstring>

#include "ishformat/lines/control_bytes.h"

namespace ish::lines {

namespace {

constexpr unsigned char k_bel = 0x07;
constexpr unsigned char k_backspace = 0x08;

bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }

// ESC "[", its parameter and intermediate bytes, then one final byte. A
// control byte inside is carried out by a terminal without ending the
// sequence (here: dropped with it); an ESC starts a new one, and a byte from
// 0x7F up ends it before that byte.
std::size_t csi_length(std::string_view raw, std::size_t at) {
  std::size_t i = at + 2;
  while (i < raw.size()) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (c >= 0x40 && c <= 0x7E) return i + 1 - at;  // the final byte
    if (c == k_esc || c >= 0x7F) break;
    ++i;
  }
  return i - at;
}

// A string sequence (OSC and its kin) up to BEL or ST (ESC "\"), both
// included, or to the end of the text.
std::size_t string_length(std::string_view raw, std::size_t at) {
  for (std::size_t i = at + 2; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (c == k_bel) return i + 1 - at;
    if (c == k_esc && i + 1 < raw.size() && raw[i + 1] == '\\') return i + 2 - at;
  }
  return raw.size() - at;
}

// The character set a designation (ESC, intermediates, final) selects for
// the kanji codes.
Designation designation_of(std::string_view intermediates, char final) {
  if (intermediates == "(") {
    if (final == 'B' || final == 'J' || final == 'H') return Designation::ascii;
    if (final == 'I') return Designation::jis_x0201_kana;
  } else if (intermediates == "$" || intermediates == "$(") {
    if (final == '@' || final == 'B' || final == 'O' || final == 'Q') return Designation::jis_x0208;
  }
  return Designation::none;
}

}  // namespace

void ScreenLine::grow() {
  const std::size_t size = 2 * capacity();
  std::vector<char> text(size);
  std::vector<std::size_t> from(size);
  std::copy_n(text_data(), m_size, text.begin());
  std::copy_n(from_data(), m_size, from.begin());
  m_heap_text = std::move(text);
  m_heap_from = std::move(from);
}

void ScreenLine::append(const ScreenLine& other) {
  m_cursor = m_size;
  for (std::size_t i = 0; i < other.m_size; ++i) put(other.text_data()[i], other.from_data()[i]);
}

void ScreenLine::put_run(const char* p, std::size_t n, std::size_t from) {
  if (m_cursor != m_size) {
    for (std::size_t i = 0; i < n; ++i) put(static_cast<unsigned char>(p[i]), from + i);
    return;
  }
  while (m_size + n > capacity()) grow();
  std::memcpy(text_data() + m_size, p, n);
  std::size_t* offsets = from_data() + m_size;
  for (std::size_t i = 0; i < n; ++i) offsets[i] = from + i;
  m_size += n;
  m_cursor = m_size;
}

EscapeSequence escape_sequence_at(std::string_view raw, std::size_t at) {
  EscapeSequence sequence;
  if (at + 1 >= raw.size()) return sequence;
  const auto next = static_cast<unsigned char>(raw[at + 1]);
  if (next == '[') {
    sequence.length = csi_length(raw, at);
  } else if (next == ']' || next == 'P' || next == 'X' || next == '^' || next == '_') {
    sequence.length = string_length(raw, at);
  } else if (is_intermediate(next)) {
    std::size_t i = at + 1;
    while (i < raw.size() && is_intermediate(static_cast<unsigned char>(raw[i]))) ++i;
    if (i < raw.size() && raw[i] >= 0x30 && raw[i] <= 0x7E) {
      sequence.designation = designation_of(raw.substr(at + 1, i - at - 1), raw[i]);
      ++i;
    }
    sequence.length = i - at;
  } else if (next >= 0x30 && next <= 0x7E) {
    sequence.length = 2;
  }
  return sequence;
}

void screen_text(std::string_view raw, std::size_t begin, std::size_t end, ScreenLine& out) {
  const std::string_view bounded = raw.substr(0, end);
  for (std::size_t i = begin; i < end;) {
    // The characters up to the next control byte go in at once.
    const std::size_t run = first_dropped(bounded.data() + i, end - i);
    if (run != 0) {
      out.put_run(bounded.data() + i, run, i);
      i += run;
      if (i == end) break;
    }
    const auto c = static_cast<unsigned char>(bounded[i]);
    if (c == k_esc) {
      i += escape_sequence_at(bounded, i).length;
      continue;
    }
    if (c == k_backspace) out.back();
    ++i;
  }
}

bool has_screen_controls(std::string_view raw, std::size_t begin, std::size_t end) {
  return std::memchr(raw.data() + begin, k_esc, end - begin) ||
         std::memchr(raw.data() + begin, k_backspace, end - begin);
}

}  // namespace ish::lines
