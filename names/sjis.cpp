#include "names/sjis.h"

#include <algorithm>

namespace names {

namespace {

// Length of the character at `pos`: 2 for a complete two-byte character,
// 1 for a one-byte character, 0 for an incomplete last character.
std::size_t char_length(std::string_view text, std::size_t pos) {
  if (!is_lead_byte(static_cast<unsigned char>(text[pos]))) return 1;
  return pos + 1 < text.size() ? 2 : 0;
}

bool is_one_of(char c, std::string_view chars) { return chars.find(c) != std::string_view::npos; }

}  // namespace

void lower_case_in_place(std::string& text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t len = char_length(text, pos);
    if (len == 0) return;
    if (len == 1 && text[pos] >= 'A' && text[pos] <= 'Z')
      text[pos] = static_cast<char>(text[pos] + 0x20);
    pos += len;
  }
}

std::string lower_cased(std::string_view text) {
  std::string copy(text);
  lower_case_in_place(copy);
  return copy;
}

namespace {

// The bytes of a text as lower_cased() would give them, one at a time.
class FoldedBytes {
 public:
  explicit FoldedBytes(std::string_view text) : m_text(text) {}
  bool done() const { return m_pos == m_text.size(); }
  unsigned char next() {
    const auto c = static_cast<unsigned char>(m_text[m_pos++]);
    if (m_second) {
      m_second = false;  // a second byte stays whatever it looks like
      return c;
    }
    if (is_lead_byte(c)) {
      m_second = m_pos < m_text.size();
      return c;
    }
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 0x20) : c;
  }

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
  bool m_second = false;
};

}  // namespace

int compare_ignoring_case(std::string_view a, std::string_view b) {
  FoldedBytes left(a);
  FoldedBytes right(b);
  while (!left.done() && !right.done()) {
    const unsigned char x = left.next();
    const unsigned char y = right.next();
    if (x != y) return x < y ? -1 : 1;
  }
  if (left.done() && right.done()) return 0;
  return left.done() ? -1 : 1;
}

std::optional<std::size_t> find_last_of(std::string_view text, std::string_view chars) {
  // Most names hold no lead byte: every byte is then a character of its
  // own, and the plain search gives the same answer without the walk.
  if (std::none_of(text.begin(), text.end(),
                   [](char c) { return is_lead_byte(static_cast<unsigned char>(c)); })) {
    // By hand: the library's search looks each byte up in `chars` by a call.
    for (std::size_t at = text.size(); at-- > 0;) {
      for (const char c : chars) {
        if (text[at] == c) return at;
      }
    }
    return std::nullopt;
  }
  std::optional<std::size_t> found;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t len = char_length(text, pos);
    if (len == 0) break;
    if (len == 1 && is_one_of(text[pos], chars)) found = pos;
    pos += len;
  }
  return found;
}

std::optional<std::string_view> Tokenizer::next(std::string_view delimiters) {
  if (m_done) return std::nullopt;
  // Skip leading delimiters.
  while (m_pos < m_text.size() && is_one_of(m_text[m_pos], delimiters) &&
         !is_lead_byte(static_cast<unsigned char>(m_text[m_pos]))) {
    ++m_pos;
  }
  if (m_pos >= m_text.size()) {
    m_done = true;
    return std::nullopt;
  }
  const std::size_t start = m_pos;
  while (m_pos < m_text.size()) {
    const std::size_t len = char_length(m_text, m_pos);
    if (len == 0) {  // incomplete last character: the text ends before it
      m_done = true;
      const std::size_t end = m_pos;
      m_pos = m_text.size();
      if (end == start) return std::nullopt;
      return m_text.substr(start, end - start);
    }
    if (len == 1 && is_one_of(m_text[m_pos], delimiters)) {
      const std::size_t end = m_pos;
      ++m_pos;  // the delimiter that ends a token is consumed
      return m_text.substr(start, end - start);
    }
    m_pos += len;
  }
  m_done = true;
  return m_text.substr(start);
}

bool equal_at_most(std::string_view a, std::string_view b, std::size_t n) {
  const auto cut = [n](std::string_view s) {
    s = s.substr(0, std::min(n, s.size()));
    return s.substr(0, s.find('\0'));
  };
  return cut(a) == cut(b);
}

std::string without_control_bytes(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (is_control_byte(c)) c = '?';
  }
  return shown;
}

}  // namespace names
