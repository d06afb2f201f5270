#pragma once
// Which bytes can appear in an encoded line of each kind, and the line
// number its first character gives: what tells a search which places in a
// line are worth decoding at all.

#include <array>
#include <cstddef>

#include "ishformat/codec/alphabets.h"
#include "ishformat/codec/line_codec.h"

namespace ish::lines {

// The three kinds of encoded line a log is searched for.
enum class RecordKind : unsigned char {
  jis7_header,  // "!" and 77 jis7 characters
  jis8_header,  // "#" and 78 jis8 characters
  data,         // a data or check line of the open file's mode
};

inline constexpr std::size_t k_jis7_header_line = 78;
inline constexpr std::size_t k_jis8_header_line = 79;

using ByteSet = std::array<bool, 256>;

namespace alphabet_detail {

template <std::size_t N>
constexpr void add(ByteSet& set, const std::array<unsigned char, N>& symbols) {
  for (const unsigned char c : symbols) set[c] = true;
}

constexpr ByteSet from_values(const std::array<unsigned char, 256>& values) {
  ByteSet set{};
  for (std::size_t c = 0; c < 256; ++c) set[c] = values[c] != k_not_in_alphabet;
  return set;
}

constexpr ByteSet sjis_set() {
  ByteSet set = from_values(k_j8_values);
  add(set, k_sj1_symbols);
  add(set, k_sj2_symbols);
  return set;
}

constexpr ByteSet nonkana_set() {
  ByteSet set = from_values(k_jis7_values);
  add(set, k_nk_symbols);
  add(set, k_sj2_symbols);
  return set;
}

}  // namespace alphabet_detail

// The bytes that can stand anywhere in a jis7 line (and a "!" header).
inline constexpr ByteSet k_jis7_set = alphabet_detail::from_values(k_jis7_values);
// The same for a jis8 line (and a "#" header).
inline constexpr ByteSet k_jis8_set = alphabet_detail::from_values(k_j8_values);
// The same for a data line of sjis and of non-kana mode: every byte their
// codecs write in any position.
inline constexpr ByteSet k_sjis_set = alphabet_detail::sjis_set();
inline constexpr ByteSet k_nonkana_set = alphabet_detail::nonkana_set();

inline const ByteSet& jis7_bytes() { return k_jis7_set; }
inline const ByteSet& jis8_bytes() { return k_jis8_set; }
inline const ByteSet& mode_bytes(Mode mode) {
  switch (mode) {
    case Mode::jis7:
      return k_jis7_set;
    case Mode::jis8:
      return k_jis8_set;
    case Mode::sjis:
      return k_sjis_set;
    case Mode::nonkana:
      return k_nonkana_set;
  }
  return k_jis7_set;
}

// The line number that the first character `c` of a data line of `mode`
// carries, or -1 when no data or check line can start with it.
int line_number_of(Mode mode, unsigned char c);

// Whether `text` has at least `length` characters from `at` on, all in
// `set`; asked with rising `at`, each byte of the text is looked at once.
class RunCheck {
 public:
  RunCheck(const ByteSet& set, std::string_view text) : m_set(set), m_text(text) {}
  bool run_at(std::size_t at, std::size_t length);

 private:
  const ByteSet& m_set;
  std::string_view m_text;
  std::size_t m_from = 0;  // the run checked last began here...
  std::size_t m_end = 0;   // ...and ends here (the first byte outside the set, or the end)
};

}  // namespace ish::lines
