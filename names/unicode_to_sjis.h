#pragma once
// Text that was converted from Shift_JIS (code page 932) to UTF-8, turned
// back: the code of each character, accepting the readings the common
// converters gave the same codes (U+FF5E and U+301C for 0x8160, U+2225
// and U+2016, U+FFE0 and U+00A2, U+FFE1 and U+00A3, U+FFE2 and U+00AC,
// U+FF0D and U+2212, U+2015 and U+2014; U+00A5 for 0x5C and U+203E for
// 0x7E). A pure table, built into the program.

#include <cstddef>
#include <string_view>

#include "names/unicode_to_sjis_table.h"

namespace names {

// The Shift_JIS code of `c` written to `out` (1 or 2 bytes; ASCII as
// itself); returns the bytes written, 0 when `c` has no code. Inline: a log
// converted to UTF-8 asks it for every character.
inline std::size_t sjis_of(char32_t c, unsigned char* out) {
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c > 0xFFFF) return 0;
  const unsigned code = sjis_table::k_cells[sjis_table::k_page_of[c >> 8]][c & 0xFF];
  if (code == 0) return 0;
  if (code < 0x100) {
    out[0] = static_cast<unsigned char>(code);
    return 1;
  }
  out[0] = static_cast<unsigned char>(code >> 8);
  out[1] = static_cast<unsigned char>(code & 0xFF);
  return 2;
}

// The UTF-8 character of more than one byte at the start of `text`: its
// code point and length (2 to 4); length 0 when `text` does not start
// with one (a byte below 0x80, a malformed or overlong sequence, a
// surrogate, a sequence cut short).
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;
};
Utf8Char utf8_char_at(std::string_view text);

}  // namespace names
