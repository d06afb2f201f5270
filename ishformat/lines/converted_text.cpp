#include "ishformat/lines/converted_text.h"

#include <algorithm>
#include <cstring>

#include "names/unicode_to_sjis.h"

namespace ish::lines {

namespace {

constexpr unsigned char k_blank = 0x20;
constexpr char32_t k_byte_order_mark = 0xFEFF;
// Longer than every named entity a log's page holds, and than "&#x10FFFF;".
constexpr std::size_t k_longest_entity = 10;

// Puts the Shift_JIS code of `c` (from raw offset `at`), a blank when it
// has none.
void put_char(char32_t c, std::size_t at, ScreenLine& out) {
  if (c == k_byte_order_mark) return;
  unsigned char code[2];
  const std::size_t n = names::sjis_of(c, code);
  if (n == 0) {
    out.put(k_blank, at);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) out.put(code[i], at);
}

// One byte or character of raw at `i` (below `end`), put as utf8_text does;
// returns the bytes it took. `utf8` is set when it was a UTF-8 character.
std::size_t put_text_at(std::string_view bounded, std::size_t i, ScreenLine& out, bool& utf8) {
  const auto c = static_cast<unsigned char>(bounded[i]);
  if (c == k_esc) return escape_sequence_at(bounded, i).length;
  if (c < 0x80) {
    if (c == 0x08) {
      out.back();
    } else if (c >= 0x20 && c != 0x7F) {
      out.put(c, i);
    }
    return 1;
  }
  const names::Utf8Char u = names::utf8_char_at(bounded.substr(i));
  if (u.length == 0) {
    out.put(c, i);
    return 1;
  }
  utf8 = true;
  put_char(u.code, i, out);
  return u.length;
}

bool is_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The character of the entity at raw[i] ("&" ...), and its length; 0 when
// no entity stands there.
std::size_t entity_at(std::string_view bounded, std::size_t i, char32_t& c) {
  const std::size_t limit = std::min(bounded.size(), i + k_longest_entity + 1);
  std::size_t semi = i + 1;
  while (semi < limit && bounded[semi] != ';') ++semi;
  if (semi >= limit) return 0;
  const std::string_view name = bounded.substr(i + 1, semi - i - 1);
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    char32_t value = 0;
    for (const char d : digits) {
      unsigned v;
      if (d >= '0' && d <= '9') {
        v = static_cast<unsigned>(d - '0');
      } else if (hex && ((d | 0x20) >= 'a' && (d | 0x20) <= 'f')) {
        v = static_cast<unsigned>((d | 0x20) - 'a' + 10);
      } else {
        return 0;
      }
      value = value * (hex ? 16 : 10) + v;
      if (value > 0x10FFFF) return 0;
    }
    c = value;
    return semi + 1 - i;
  }
  static const struct {
    std::string_view name;
    char32_t c;
  } k_named[] = {{"lt", '<'},      {"gt", '>'},      {"amp", '&'},      {"quot", '"'},
                 {"apos", '\''},   {"nbsp", ' '},    {"yen", 0x00A5},   {"macr", 0x00AF},
                 {"laquo", 0x00AB}, {"raquo", 0x00BB}, {"middot", 0x00B7}, {"times", 0x00D7}};
  for (const auto& named : k_named) {
    if (name == named.name) {
      c = named.c;
      return semi + 1 - i;
    }
  }
  return 0;
}

// Finds the tags of one text: "<" up to its ">". A "<" that starts no tag
// (no letter, "/", "!" or "?" after it) or has no ">" after it on the text
// is none. The ">" found last is kept, so that a text of many "<" is still
// read in one pass.
class Tags {
 public:
  explicit Tags(std::string_view bounded) : m_text(bounded) {}

  // The length of the tag at `i`, 0 when none starts there.
  std::size_t at(std::size_t i) {
    if (!names_tag(i) || m_none) return 0;
    if (m_close <= i) {
      const void* close = std::memchr(m_text.data() + i + 1, '>', m_text.size() - i - 1);
      if (!close) {
        m_none = true;
        return 0;
      }
      m_close = static_cast<std::size_t>(static_cast<const char*>(close) - m_text.data());
    }
    return m_close + 1 - i;
  }

 private:
  // Whether a tag of a page's markup starts at `i`: "<", a "/" or not, and
  // the name of an element a page of text holds, or "<!" (a comment, the
  // document type). A chat's "<kazu>" is none.
  bool names_tag(std::size_t i) const {
    static constexpr std::string_view k_elements[] = {
        "a",    "b",     "big",  "blockquote", "body", "br",     "center", "code", "dd",
        "div",  "dl",    "dt",   "em",         "font", "h1",     "h2",     "h3",   "h4",
        "h5",   "h6",    "head", "hr",         "html", "i",      "img",    "li",   "link",
        "meta", "ol",    "p",    "pre",        "s",    "small",  "span",   "strong", "style",
        "sub",  "sup",   "table", "td",        "th",   "title",  "tr",     "tt",   "u",
        "ul",   "xmp",   "script", "nobr",     "wbr",  "article", "main",  "section", "nav",
    };
    std::size_t at = i + 1;
    if (at < m_text.size() && m_text[at] == '!') return true;
    if (at < m_text.size() && m_text[at] == '/') ++at;
    std::size_t end = at;
    while (end < m_text.size() && end - at < 12 && is_alnum(static_cast<unsigned char>(m_text[end])))
      ++end;
    if (end == at || end >= m_text.size()) return false;
    const char after = m_text[end];
    if (after != '>' && after != ' ' && after != '/' && after != '\t') return false;
    char name[12];
    for (std::size_t k = at; k < end; ++k) name[k - at] = static_cast<char>(m_text[k] | 0x20);
    const std::string_view lower(name, end - at);
    for (const std::string_view element : k_elements) {
      if (lower == element) return true;
    }
    return false;
  }

  std::string_view m_text;
  std::size_t m_close = 0;  // a ">" at or after every "<" asked about since it was found
  bool m_none = false;      // no ">" after the last "<" asked about
};

}  // namespace

bool utf8_text(std::string_view raw, std::size_t begin, std::size_t end, ScreenLine& out) {
  const std::string_view bounded = raw.substr(0, end);
  bool utf8 = false;
  for (std::size_t i = begin; i < end;) i += put_text_at(bounded, i, out, utf8);
  return utf8;
}

bool web_page_text(std::string_view raw, std::size_t begin, std::size_t end, ScreenLine& out) {
  const std::string_view bounded = raw.substr(0, end);
  Tags tags(bounded);
  bool markup = false;
  bool utf8 = false;
  for (std::size_t i = begin; i < end;) {
    if (bounded[i] == '<') {
      if (const std::size_t tag = tags.at(i)) {
        markup = true;
        i += tag;
        continue;
      }
    } else if (bounded[i] == '&') {
      char32_t c;
      if (const std::size_t entity = entity_at(bounded, i, c)) {
        markup = true;
        put_char(c, i, out);
        i += entity;
        continue;
      }
    }
    i += put_text_at(bounded, i, out, utf8);
  }
  return markup;
}

Utf8Look utf8_look(std::string_view raw, std::size_t begin, std::size_t end) {
  const std::string_view bounded = raw.substr(0, end);
  Utf8Look look;
  for (std::size_t i = begin; i < end;) {
    if (static_cast<unsigned char>(bounded[i]) < 0x80) {
      ++i;
      continue;
    }
    const names::Utf8Char u = names::utf8_char_at(bounded.substr(i));
    if (u.length == 0) return {};
    look.utf8 = true;
    unsigned char code[2];
    if (u.code != k_byte_order_mark && names::sjis_of(u.code, code) == 0) look.unconvertible = true;
    i += u.length;
  }
  return look;
}

bool has_web_markup(std::string_view raw, std::size_t begin, std::size_t end) {
  const std::string_view bounded = raw.substr(0, end);
  Tags tags(bounded);
  for (std::size_t i = begin; i < end; ++i) {
    char32_t c;
    if (bounded[i] == '<' && tags.at(i)) return true;
    if (bounded[i] == '&' && entity_at(bounded, i, c)) return true;
  }
  return false;
}

}  // namespace ish::lines
