#pragma once
// Lines that a UNIX host or a mail gateway passed on in another kanji code,
// turned back into the Shift_JIS bytes an encoder wrote. The sjis, non-kana
// and jis8 modes write Shift_JIS kanji and half-width katakana; saved as
// EUC-JP or ISO-2022-JP those bytes change, and the line no longer decodes.
//
//   EUC-JP: a kanji is two bytes A1-FE (its JIS X 0208 code with the top
//   bits set), a half-width katakana is 8E and its own byte.
//   ISO-2022-JP: escape sequences switch between ASCII (ESC ( B, ESC ( J),
//   JIS X 0208 (ESC $ B, ESC $ @), whose characters are two bytes 21-7E,
//   and, where a gateway kept them, half-width katakana (ESC ( I, or SO
//   and SI, as bytes 21-5F).
//
// Gateways that had no room for half-width katakana turned them into their
// full-width forms (a voiced one, such as "ka" and the voicing mark, into a
// single character). No line of these modes holds a Shift_JIS character
// whose lead byte is below 0x89, so every character of JIS rows 1 and 5
// that has a half-width form is turned back into it (a voiced one into two
// bytes). The other bytes go through the terminal rules of screen_text, but
// that a backspace never moves back over what a conversion made (a kanji,
// a katakana, the blank of a code without a Shift_JIS form): a reading
// undoes only what a converter did, and puts nothing together from the
// bytes on both sides of a converted one.

#include <cstddef>
#include <string_view>

#include "ishformat/lines/screen_text.h"

namespace ish::lines {

// The readings of a piece beyond the screen's: the kanji codes here, and
// the conversions of converted_text.h (UTF-8, a web page's source).
enum class Recoding : unsigned char { none, euc_jp, iso_2022_jp, utf_8, web_page };

// raw[begin, end) read as EUC-JP, appended to `out` as Shift_JIS. A byte
// that is not part of a valid code becomes a blank. False when the text
// holds no byte from 0x80 up (it then reads as it stands).
bool euc_jp_text(std::string_view raw, std::size_t begin, std::size_t end, ScreenLine& out);

// raw[begin, end) read as ISO-2022-JP from ASCII on, appended to `out` as
// Shift_JIS; a lone or out-of-range byte in the two-byte set becomes a
// blank. False when the text switches to no other set.
bool iso_2022_jp_text(std::string_view raw, std::size_t begin, std::size_t end, ScreenLine& out);

// The Shift_JIS form of JIS X 0208 code (row byte, cell byte), both 21-7E,
// written to `out` (1 or 2 bytes; a row 1 or 5 character with a half-width
// form becomes that form); returns the bytes written.
std::size_t jis_to_shift_jis(unsigned char row, unsigned char cell, unsigned char* out);

}  // namespace ish::lines
