#include "ishformat/lines/converted_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "names/unicode_to_sjis.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  } k_named[] = {{"lt", '<'},       {"gt", '>'},       {"amp", '&'},       {"quot", '"'},
                 {"apos", '\''},    {"nbsp", ' '},     {"yen", 0x00A5},    {"macr", 0x00AF},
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
        "a",    "b",   "big",    "blockquote", "body", "br",      "center", "code",    "dd",
        "div",  "dl",  "dt",     "em",         "font", "h1",      "h2",     "h3",      "h4",
        "h5",   "h6",  "head",   "hr",         "html", "i",       "img",    "li",      "link",
        "meta", "ol",  "p",      "pre",        "s",    "small",   "span",   "strong",  "style",
        "sub",  "sup", "table",  "td",         "th",   "title",   "tr",     "tt",      "u",
        "ul",   "xmp", "script", "nobr",       "wbr",  "article", "main",   "section", "nav",
    };
    std::size_t at = i + 1;
    if (at < m_text.size() && m_text[at] == '!') return true;
    if (at < m_text.size() && m_text[at] == '/') ++at;
    std::size_t end = at;
    while (end < m_text.size() && end - at < 12 &&
           is_alnum(static_cast<unsigned char>(m_text[end])))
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

namespace {

// The bytes of the UTF-8 character a byte starts, for the fast reading of
// utf8_start: 1 for printable ASCII, 2 or 3 for the lead bytes of the
// characters of the BMP (all that have a Shift_JIS code), 0 for anything
// else (a control byte, a continuation byte, a four-byte lead).
constexpr std::array<unsigned char, 256> make_lengths() {
  std::array<unsigned char, 256> lengths{};
  for (unsigned c = 0x20; c < 0x7F; ++c) lengths[c] = 1;
  for (unsigned c = 0xC2; c <= 0xDF; ++c) lengths[c] = 2;
  for (unsigned c = 0xE0; c <= 0xEF; ++c) lengths[c] = 3;
  return lengths;
}
constexpr std::array<unsigned char, 256> k_lengths = make_lengths();

// The Shift_JIS code of every character of the BMP in one table (code
// points below 0x80 as themselves): one load a character.
struct FlatTable {
  FlatTable() : codes(0x10000) {
    for (char32_t c = 0; c < 0x10000; ++c) {
      unsigned char code[2];
      const std::size_t n = names::sjis_of(c, code);
      codes[c] = static_cast<std::uint16_t>(n == 2 ? code[0] << 8 | code[1] : n == 1 ? code[0] : 0);
    }
  }
  std::vector<std::uint16_t> codes;
};

const std::uint16_t* flat_codes() {
  static const FlatTable k_table;
  return k_table.codes.data();
}

// Whether one of the `n` bytes at `p` is from 0x80 up.
bool has_high_byte(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (_mm_movemask_epi8(x) != 0) return true;
  }
#endif
  for (; i < n; ++i) {
    if (p[i] >= 0x80) return true;
  }
  return false;
}

}  // namespace

std::size_t utf8_start(std::string_view raw, std::size_t begin, std::size_t end, char* out,
                       std::size_t room) {
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  // Most lines that come here are ASCII: let go of them at once. A record
  // of `room` characters takes at most three bytes a character.
  if (!has_high_byte(p + begin, std::min(end - begin, 3 * room))) return 0;
  std::size_t i = begin;
  std::size_t n = 0;
  bool utf8 = false;
  // Three bytes and two of room at a time, without a branch on what each
  // character is (in a converted line one-byte and three-byte characters
  // alternate at random): every reading is made and the right one kept.
  const std::uint16_t* codes = flat_codes();
  unsigned high = 0;
  while (i + 3 <= end && n + 2 <= room) {
    const unsigned b0 = p[i];
    const unsigned b1 = p[i + 1];
    const unsigned b2 = p[i + 2];
    const unsigned length = k_lengths[b0];
    // All-ones masks of the character's length.
    const unsigned is2 = 0u - static_cast<unsigned>(length == 2);
    const unsigned is3 = 0u - static_cast<unsigned>(length == 3);
    const unsigned is1 = ~(is2 | is3);
    const unsigned code = (b0 & is1) | (((b0 & 0x1F) << 6 | (b1 & 0x3F)) & is2) |
                          (((b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F)) & is3);
    const unsigned tails = ((b1 ^ 0x80) & 0xC0 & (is2 | is3)) | ((b2 ^ 0x80) & 0xC0 & is3);
    const unsigned sjis = codes[code];
    const unsigned mark = code == k_byte_order_mark;
    // Surrogates have no Shift_JIS code: the table refuses them.
    const bool overlong = (is3 != 0) & (code < 0x800);
    if ((length == 0) | (tails != 0) | overlong | ((sjis == 0) & !mark))
      break;  // the careful reading below
    const unsigned wide = sjis > 0xFF;
    out[n] = static_cast<char>(sjis >> (8 * wide));
    out[n + 1] = static_cast<char>(sjis);
    n += (1 + wide) & (mark - 1);
    high |= length >> 1;
    i += length;
  }
  utf8 = high != 0;
  const std::string_view bounded = raw.substr(0, end);
  for (; i < end && n < room;) {
    const auto c = static_cast<unsigned char>(bounded[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) return 0;
      out[n++] = static_cast<char>(c);
      ++i;
      continue;
    }
    const names::Utf8Char u = names::utf8_char_at(bounded.substr(i));
    if (u.length == 0) return 0;
    i += u.length;
    utf8 = true;
    if (u.code == k_byte_order_mark) continue;
    unsigned char code[2];
    const std::size_t bytes = names::sjis_of(u.code, code);
    if (bytes == 0) return 0;
    if (n + bytes > room) return n;
    for (std::size_t k = 0; k < bytes; ++k) out[n++] = static_cast<char>(code[k]);
  }
  return utf8 ? n : 0;
}

Utf8Look utf8_look(std::string_view raw, std::size_t begin, std::size_t end) {
  const std::string_view bounded = raw.substr(0, end);
  Utf8Look look;
  if (!has_high_byte(reinterpret_cast<const unsigned char*>(raw.data()) + begin, end - begin))
    return look;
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
  const char* base = bounded.data();
  // The "&" and the "<" found by a byte search each: most lines hold none.
  for (std::size_t i = begin; i < end;) {
    const void* hit = std::memchr(base + i, '&', end - i);
    if (!hit) break;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    char32_t c;
    if (entity_at(bounded, i, c)) return true;
    ++i;
  }
  Tags tags(bounded);
  for (std::size_t i = begin; i < end;) {
    const void* hit = std::memchr(base + i, '<', end - i);
    if (!hit) break;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    if (tags.at(i)) return true;
    ++i;
  }
  return false;
}

}  // namespace ish::lines
