#pragma once
// What a log looks like, for the reasons the programs give when they find
// nothing in it, or a file in it cannot be recovered: a web page's source,
// text converted to UTF-8 (and whether some of its characters have no
// Shift_JIS code), text whose 8th bits were stripped, or no text at all.
// Linear in the text.

#include <string>
#include <string_view>

#include "ishformat/codec/line_codec.h"

namespace ish::lines {

struct TextLook {
  bool empty = true;
  bool binary = false;         // NUL bytes or many other control bytes: no text
  bool web_page = false;       // the markup of a web page
  bool high_bytes = false;     // a byte from 0x80 up
  bool utf8 = false;           // UTF-8 with characters beyond ASCII, and nothing else
  bool unconvertible = false;  // ... one of which has no Shift_JIS code
};

TextLook look_of(std::string_view text);

// The look in words, for "no ISH header line in log.txt; " before it: "it
// looks like a web page", "its text is UTF-8", "its text is ASCII only",
// "it is empty", ...
std::string describe(const TextLook& look);

// What kept the lines of a file in `mode` from reading, when its text (the
// log from its header to the next header or the log's end) tells: 8th bits
// stripped (a mode that needs them, and no byte from 0x80 up), or lines the
// size of the mode's line in UTF-8 with a character that has no Shift_JIS
// code. An empty text where it tells nothing.
std::string_view trouble_of(std::string_view text, Mode mode);

}  // namespace ish::lines
