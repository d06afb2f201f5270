#pragma once
// Logs as people hold them today, turned back into the Shift_JIS bytes an
// encoder wrote:
//  - converted to UTF-8 by an editor or a web archive (with or without a
//    byte-order mark): each character goes back to its Shift_JIS code,
//    under any of the readings the common converters gave it
//    (names/unicode_to_sjis.h);
//  - saved as a web page: the text of the page's source with its tags
//    removed and its entities (named and numeric) replaced by the
//    characters they stand for, and any UTF-8 in it turned back too.
// Both are linear in their input. Control bytes go through the terminal
// rules of screen_text, as in the other kanji codes.

#include <cstddef>
#include <string_view>

#include "ishformat/lines/screen_text.h"

namespace ish::lines {

// raw[begin, end) read as UTF-8, appended to `out` as Shift_JIS. A
// character that has no Shift_JIS code becomes a blank (so the line fails
// its check); a byte-order mark is dropped; a byte from 0x80 up that is
// not part of a UTF-8 character stays as it is. False when the text holds
// no UTF-8 character beyond ASCII.
bool utf8_text(std::string_view raw, std::size_t begin, std::size_t end, ScreenLine& out);

// raw[begin, end) read as a web page's source: "<" to the next ">" is
// removed, an entity ("&lt;", "&#60;", "&#x3C;") becomes its character,
// UTF-8 is turned back as by utf8_text. False when the text holds neither
// a tag nor an entity.
bool web_page_text(std::string_view raw, std::size_t begin, std::size_t end, ScreenLine& out);

// The start of a line of a log converted to UTF-8, read back at the speed
// of the plain reading: raw[begin, end) turned into Shift_JIS in `out` (at
// most `room` bytes, the characters after those left out). The length
// written, and 0 unless the bytes converted are free of control bytes, all
// UTF-8 or ASCII, with a character beyond ASCII among them, and each with a
// Shift_JIS code (a byte-order mark left out): anything else is left to the
// piece searches.
std::size_t utf8_start(std::string_view raw, std::size_t begin, std::size_t end, char* out,
                       std::size_t room);

// Whether raw[begin, end) is UTF-8 with a character beyond ASCII, and
// whether one of those characters has no Shift_JIS code.
struct Utf8Look {
  bool utf8 = false;
  bool unconvertible = false;
};
Utf8Look utf8_look(std::string_view raw, std::size_t begin, std::size_t end);

// Whether raw[begin, end) holds a tag or an entity of a web page.
bool has_web_markup(std::string_view raw, std::size_t begin, std::size_t end);

}  // namespace ish::lines
