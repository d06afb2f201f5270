#include "ish/lines/alphabet_runs.h"

#include "ish/codec/alphabets.h"

namespace ish::lines {

namespace {

template <std::size_t N>
void add(ByteSet& set, const std::array<unsigned char, N>& symbols) {
  for (const unsigned char c : symbols) set[c] = true;
}

ByteSet make_jis7() {
  ByteSet set{};
  for (const char c : k_jis7_alphabet) set[static_cast<unsigned char>(c)] = true;
  return set;
}

ByteSet make_jis8() {
  ByteSet set{};
  add(set, k_j8_symbols);
  return set;
}

ByteSet make_sjis() {
  ByteSet set = make_jis8();
  add(set, k_sj1_symbols);
  add(set, k_sj2_symbols);
  return set;
}

ByteSet make_nonkana() {
  ByteSet set = make_jis7();
  add(set, k_nk_symbols);
  add(set, k_sj2_symbols);
  return set;
}

}  // namespace

const ByteSet& jis7_bytes() {
  static const ByteSet k_set = make_jis7();
  return k_set;
}

const ByteSet& jis8_bytes() {
  static const ByteSet k_set = make_jis8();
  return k_set;
}

const ByteSet& mode_bytes(Mode mode) {
  static const ByteSet k_sjis = make_sjis();
  static const ByteSet k_nonkana = make_nonkana();
  switch (mode) {
    case Mode::jis7:
      return jis7_bytes();
    case Mode::jis8:
      return jis8_bytes();
    case Mode::sjis:
      return k_sjis;
    case Mode::nonkana:
      return k_nonkana;
  }
  return jis7_bytes();
}

int line_number_of(Mode mode, unsigned char c) {
  // Byte 0 of the record is the line number: jis7 keeps its low six bits
  // in the first character, jis8 and sjis its low seven (a J8 symbol),
  // non-kana all of it (a jis7 symbol). Every line number fits.
  unsigned value;
  switch (mode) {
    case Mode::jis7:
      value = k_jis7_values[c];
      if (value != k_not_in_alphabet) value &= 0x3F;
      break;
    case Mode::jis8:
    case Mode::sjis:
      value = k_j8_values[c];
      break;
    case Mode::nonkana:
      value = k_jis7_values[c];
      break;
    default:
      return -1;
  }
  const std::size_t length = mode_info(mode).record;
  if (value == k_not_in_alphabet || value == 0 || value > length || value == length - 1) return -1;
  return static_cast<int>(value);
}

bool RunCheck::run_at(std::size_t at, std::size_t length) {
  if (at + length > m_text.size()) return false;
  if (at < m_from || at >= m_end) {
    // A new run: from `at` to the first byte outside the set.
    m_from = at;
    m_end = at;
    while (m_end < m_text.size() && m_set[static_cast<unsigned char>(m_text[m_end])]) ++m_end;
    if (m_end == at) {
      m_from = at + 1;  // `at` itself is outside: no run begins here
      m_end = at + 1;
      return false;
    }
  }
  return m_end - at >= length;
}

}  // namespace ish::lines
