#include "ishformat/lines/text_look.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "ishformat/lines/converted_text.h"
#include "names/unicode_to_sjis.h"

namespace ish::lines {

namespace {

// The marks of a web page's source, lower case.
constexpr std::array<std::string_view, 6> k_page_marks = {"<html", "<body",     "<pre",
                                                          "<br",   "<!doctype", "<p>"};

bool has_page_mark(std::string_view text) {
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    for (const std::string_view mark : k_page_marks) {
      if (text.size() - at < mark.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < mark.size() && same; ++i)
        same = (text[at + i] | (mark[i] == '<' || mark[i] == '!' ? 0 : 0x20)) == mark[i];
      if (same) return true;
    }
  }
  return false;
}

// Control bytes a saved session holds as a matter of course.
bool is_usual_control(unsigned char c) {
  return c == '\r' || c == '\n' || c == '\t' || c == 0x1B || c == 0x08 || c == 0x0C || c == 0x1A ||
         c == 0x07 || c == 0x0E || c == 0x0F;
}

}  // namespace

TextLook look_of(std::string_view text) {
  TextLook look;
  look.empty = text.empty();
  std::size_t odd_controls = 0;
  bool utf8_only = true;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == 0) look.binary = true;
      if (c < 0x20 && !is_usual_control(c)) ++odd_controls;
      ++i;
      continue;
    }
    look.high_bytes = true;
    const names::Utf8Char u = names::utf8_char_at(text.substr(i));
    if (u.length == 0) {
      utf8_only = false;
      ++i;
      continue;
    }
    unsigned char code[2];
    if (u.code != 0xFEFF && names::sjis_of(u.code, code) == 0) look.unconvertible = true;
    i += u.length;
  }
  look.binary = look.binary || odd_controls * 100 > text.size();
  look.utf8 = look.high_bytes && utf8_only;
  if (!look.utf8) look.unconvertible = false;
  look.web_page = has_page_mark(text);
  return look;
}

std::string describe(const TextLook& look) {
  if (look.empty) return "it is empty";
  if (look.binary) return "it holds binary data, not text";
  std::string words;
  if (look.web_page) words = "it looks like a web page";
  const char* text = !look.high_bytes ? "its text is ASCII only"
                     : look.utf8      ? "its text is UTF-8"
                                      : "its text is Shift_JIS or another kanji code";
  return words.empty() ? text : words + ", " + text;
}

std::string_view trouble_of(std::string_view text, Mode mode) {
  const TextLook look = look_of(text);
  if (mode != Mode::jis7 && !look.high_bytes && !look.empty) return "8th bits stripped";
  if (!look.unconvertible) return {};
  // A line of the mode's length once read back, but for a character that
  // has none.
  const std::size_t length = mode_info(mode).line;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (utf8_look(text, at, end).unconvertible) {
      ScreenLine line;
      utf8_text(text, at, end, line);
      const std::string_view chars = line.text();
      if (chars.size() + 2 >= length && chars.size() <= length + 2)
        return "converted to UTF-8 with characters that do not convert back";
    }
    at = end + 1;
  }
  return {};
}

}  // namespace ish::lines
