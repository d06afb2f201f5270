#pragma once
// Shift_JIS text as editors and web archives converted it to UTF-8, in the
// two readings the common converters gave it: code page 932's, and the one
// that reads 0x5C and 0x7E as JIS X 0201 (yen sign, overline) and the
// symbols of JIS X 0208 row 1 as that standard names them (wave dash,
// minus sign, ...). The line reader must turn both back.

#include <array>
#include <string>
#include <string_view>

#include "names/unicode_to_sjis.h"

namespace damage {

enum class Utf8Reading { cp932, jis };

namespace utf8_detail {

// The character each Shift_JIS code reads as: the last (code page 932) or
// the first (JIS) of the characters that go back to it.
struct Readings {
  std::array<char32_t, 0x10000> cp932{};
  std::array<char32_t, 0x10000> jis{};
};

inline const Readings& readings() {
  static const Readings k_readings = [] {
    Readings r;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
      unsigned char code[2];
      const std::size_t n = names::sjis_of(c, code);
      if (n == 0) continue;
      const unsigned key = n == 1 ? code[0] : (code[0] << 8 | code[1]);
      r.cp932[key] = c;
      if (r.jis[key] == 0) r.jis[key] = c;
    }
    return r;
  }();
  return k_readings;
}

inline void put_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

inline bool is_lead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace utf8_detail

// The character of one Shift_JIS code (`length` 1 or 2 bytes at `p`) in
// `reading`; 0xFFFD when it has none.
inline char32_t unicode_of(const unsigned char* p, std::size_t length, Utf8Reading reading) {
  const auto& r = utf8_detail::readings();
  if (length == 1 && p[0] < 0x80) {
    if (reading == Utf8Reading::jis && p[0] == 0x5C) return 0x00A5;
    if (reading == Utf8Reading::jis && p[0] == 0x7E) return 0x203E;
    return p[0];
  }
  const unsigned key = length == 1 ? p[0] : (p[0] << 8 | p[1]);
  const char32_t c = (reading == Utf8Reading::cp932 ? r.cp932 : r.jis)[key];
  return c == 0 ? 0xFFFD : c;
}

// Shift_JIS text in UTF-8.
inline std::string to_utf8(std::string_view sjis, Utf8Reading reading) {
  std::string out;
  for (std::size_t i = 0; i < sjis.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(sjis.data() + i);
    const std::size_t n = utf8_detail::is_lead(p[0]) && i + 1 < sjis.size() ? 2 : 1;
    utf8_detail::put_utf8(unicode_of(p, n, reading), out);
    i += n;
  }
  return out;
}

// The length of `line` cut to at most `width` bytes without splitting a
// two-byte character.
inline std::size_t sjis_cut(std::string_view line, std::size_t width) {
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t n =
        utf8_detail::is_lead(static_cast<unsigned char>(line[at])) && at + 1 < line.size() ? 2 : 1;
    if (at + n > width) break;
    at += n;
  }
  return at == 0 ? std::min<std::size_t>(line.size(), 1) : at;
}

}  // namespace damage
