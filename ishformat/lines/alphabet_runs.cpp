#include "ishformat/lines/alphabet_runs.h"

namespace ish::lines {

namespace {

// For each mode, the line number each first character gives, -1 where no
// data or check line starts with it. Byte 0 of the record is the line
// number: jis7 keeps its low six bits in the first character, jis8 and
// sjis its low seven (a J8 symbol), non-kana all of it (a jis7 symbol).
// Every line number fits.
using NumberTable = std::array<std::array<signed char, 256>, 4>;

NumberTable make_numbers() {
  NumberTable table{};
  for (const Mode mode : {Mode::jis7, Mode::jis8, Mode::sjis, Mode::nonkana}) {
    const std::size_t length = mode_info(mode).record;
    for (unsigned c = 0; c < 256; ++c) {
      unsigned value = mode == Mode::jis8 || mode == Mode::sjis ? k_j8_values[c] : k_jis7_values[c];
      if (mode == Mode::jis7 && value != k_not_in_alphabet) value &= 0x3F;
      const bool valid =
          value != k_not_in_alphabet && value != 0 && value <= length && value != length - 1;
      table[static_cast<std::size_t>(mode)][c] = static_cast<signed char>(valid ? value : -1);
    }
  }
  return table;
}

}  // namespace

int line_number_of(Mode mode, unsigned char c) {
  static const NumberTable k_numbers = make_numbers();
  return k_numbers[static_cast<std::size_t>(mode)][c];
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
