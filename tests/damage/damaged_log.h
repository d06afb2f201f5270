#pragma once
// Logs shaped like the ones people kept: an encoder's ISH text inside a
// little chat, mangled in one of the ways terminals, pagers, mailers and
// hosts mangled them. Small and seeded: the same kind and seed give the
// same log everywhere.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/damage/kanji_codes.h"
#include "tests/damage/utf8_codes.h"
#include "tests/support/random.h"

namespace damage {

enum class Kind {
  clean,           // as the encoder wrote it, CR LF line ends
  colour,          // colour and cursor sequences around every line
  pager,           // a pager prompt, blanks and the line over it every 23 lines
  cr_only,         // CR line ends only (saved on a Macintosh)
  quoted,          // "> " before every line (quoted in a reply)
  indented,        // four blanks before every line
  wrapped,         // lines wrapped at 72 columns by a mailer
  euc_jp,          // the whole log in EUC-JP (saved on a UNIX host)
  iso_2022_jp,     // the whole log in ISO-2022-JP, half-width kana as ESC ( I
  iso_shifted,     // the same, half-width kana between SO and SI
  iso_full_width,  // the same, half-width kana made full-width by a gateway
  reposted,        // posted twice, three lines of one block lost in each copy, other ones
  // Beyond those:
  overstruck,   // every character in bold by overstrike (c BS c), as a pager shows bold
  titled,       // a window title (OSC string) before every tenth line
  chat_prefix,  // "12:34 guest> " before every line (a chat log)
  lf_cr,        // line ends written LF CR
  prompted,     // a prompt glued in front of every line, no blank between
  mixed,        // colour, a quote prefix and the pager together
  // Logs as people hold them today:
  utf8,              // converted whole to UTF-8 (code page 932's reading), CR LF
  utf8_jis_trimmed,  // UTF-8 with a byte-order mark, JIS readings (0x5C a yen sign),
                     // LF, trailing blanks trimmed
  web_page,          // saved as a web page: in <pre>, entities, UTF-8
  stamped_wrapped,   // a chat time stamp before every line, then wrapped at 80
  indented_wrapped,  // indented by eight blanks, then wrapped at 80
  quoted_rewrapped,  // "> " before every line, re-wrapped at 72 with "> " on every piece
  narrow_wrapped,    // wrapped at 30 columns: three pieces a line
  mixed_line_ends,   // CR LF, LF, CR and LF CR line ends, mixed line by line
  utf8_reply,        // a UTF-8 mail reply: quoted, re-wrapped at 60 characters
  cr_block,          // the ISH text with CR line ends (saved on a Macintosh), pasted whole
                     // into a CR LF chat log: one long line between two LFs
};

inline const std::vector<Kind>& every_kind() {
  static const std::vector<Kind> k_kinds = {
      Kind::clean,
      Kind::colour,
      Kind::pager,
      Kind::cr_only,
      Kind::quoted,
      Kind::indented,
      Kind::wrapped,
      Kind::euc_jp,
      Kind::iso_2022_jp,
      Kind::iso_shifted,
      Kind::iso_full_width,
      Kind::reposted,
      Kind::overstruck,
      Kind::titled,
      Kind::chat_prefix,
      Kind::lf_cr,
      Kind::prompted,
      Kind::mixed,
      Kind::utf8,
      Kind::utf8_jis_trimmed,
      Kind::web_page,
      Kind::stamped_wrapped,
      Kind::indented_wrapped,
      Kind::quoted_rewrapped,
      Kind::narrow_wrapped,
      Kind::mixed_line_ends,
      Kind::utf8_reply,
      Kind::cr_block,
  };
  return k_kinds;
}

inline const char* name_of(Kind kind) {
  switch (kind) {
    case Kind::clean:
      return "clean";
    case Kind::colour:
      return "colour sequences";
    case Kind::pager:
      return "pager prompts every 23 lines";
    case Kind::cr_only:
      return "CR line ends only";
    case Kind::quoted:
      return "quoted with > ";
    case Kind::indented:
      return "indented by four blanks";
    case Kind::wrapped:
      return "wrapped at 72 columns";
    case Kind::euc_jp:
      return "in EUC-JP";
    case Kind::iso_2022_jp:
      return "in ISO-2022-JP, kana escaped";
    case Kind::iso_shifted:
      return "in ISO-2022-JP, kana shifted";
    case Kind::iso_full_width:
      return "in ISO-2022-JP, kana made full-width";
    case Kind::reposted:
      return "posted twice, three lines of a block lost in each copy";
    case Kind::overstruck:
      return "bold by overstrike";
    case Kind::titled:
      return "window titles";
    case Kind::chat_prefix:
      return "chat prefixes";
    case Kind::lf_cr:
      return "LF CR line ends";
    case Kind::prompted:
      return "a prompt glued in front";
    case Kind::mixed:
      return "colour, quote prefix and pager together";
    case Kind::utf8:
      return "converted to UTF-8";
    case Kind::utf8_jis_trimmed:
      return "converted to UTF-8 with JIS readings, byte-order mark, blanks trimmed";
    case Kind::web_page:
      return "saved as a web page";
    case Kind::stamped_wrapped:
      return "time stamps, then wrapped at 80";
    case Kind::indented_wrapped:
      return "indented, then wrapped at 80";
    case Kind::quoted_rewrapped:
      return "quoted, re-wrapped with > on every piece";
    case Kind::narrow_wrapped:
      return "wrapped at 30 columns";
    case Kind::mixed_line_ends:
      return "CR LF, LF, CR and LF CR mixed";
    case Kind::utf8_reply:
      return "a UTF-8 mail reply, re-wrapped";
    case Kind::cr_block:
      return "CR-only ISH text pasted into a CR LF log";
  }
  return "?";
}

namespace log_detail {

using Rng = test_support::Random;

inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// A few lines of chat, Shift_JIS and ASCII, before or after the file.
inline std::vector<std::string> chat(Rng& rng, std::size_t lines) {
  static const char* const k_lines[] = {
      "guest> \x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd",  // konnichiwa
      "sysop> upload the file below, please",
      "#12 From: SYSOP  Subject: \x83\x74\x83\x40\x83\x43\x83\x8b (^_^)",  // fairu
      "guest> \x82\xa0\x82\xe8\x82\xaa\x82\xc6\x82\xa4!",                  // arigatou
      "!! ISH follows !!",
      "--------------------------------------------------",
  };
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines; ++i) out.push_back(k_lines[rng.below(std::size(k_lines))]);
  return out;
}

// The encoded lines of the ISH text (header, data and check lines): not
// the title and progress lines.
inline bool is_encoded(const std::string& line) {
  return !line.empty() && line.rfind("<<<", 0) != 0 && line.rfind("---", 0) != 0;
}

// The ISH text without the encoded lines at `drop` (counted from 0 among
// the encoded lines after the three header lines).
inline std::vector<std::string> without(const std::vector<std::string>& ish,
                                        const std::vector<std::size_t>& drop) {
  std::vector<std::string> out;
  std::size_t encoded = 0;
  for (const std::string& line : ish) {
    if (is_encoded(line)) {
      const std::size_t n = encoded++;
      if (n >= 3 && std::find(drop.begin(), drop.end(), n - 3) != drop.end()) continue;
    }
    out.push_back(line);
  }
  return out;
}

inline std::string bold(const std::string& line) {
  std::string out;
  for (const char c : line) out += std::string{c, '\b', c};
  return out;
}

inline std::string join(const std::vector<std::string>& lines, const std::string& end) {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

// `line` wrapped at `width` bytes (a two-byte character kept whole), with
// `prefix` before every piece.
inline void wrap(const std::string& line, std::size_t width, const std::string& prefix,
                 std::vector<std::string>& out) {
  std::string_view rest = line;
  do {
    const std::size_t n = sjis_cut(rest, width - prefix.size());
    out.push_back(prefix + std::string(rest.substr(0, n)));
    rest.remove_prefix(n);
  } while (!rest.empty());
}

// A web page's source of `text`: "<", ">", "&" and '"' as entities, every
// fifth character beyond ASCII as a numeric one, the rest in UTF-8.
inline std::string web_page_of(const std::string& text) {
  std::string out = "<html><head><title>log</title></head>\n<body><pre>";
  std::size_t wide = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = utf8_detail::is_lead(c) && i + 1 < text.size() ? 2 : 1;
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c >= 0x80 && ++wide % 5 == 0) {
      const char32_t u = unicode_of(reinterpret_cast<const unsigned char*>(text.data() + i), n,
                                    Utf8Reading::cp932);
      out += "&#" + std::to_string(static_cast<unsigned>(u)) + ";";
    } else {
      out += to_utf8(text.substr(i, n), Utf8Reading::cp932);
    }
    i += n;
  }
  return out + "</pre></body></html>\n";
}

}  // namespace log_detail

// The log of `ish_text` (an encoder's output, LF line ends) in chat,
// mangled as `kind` says.
inline std::string damaged_log(std::string_view ish_text, Kind kind, std::uint64_t seed = 1) {
  using namespace log_detail;
  Rng rng(seed);
  const std::vector<std::string> ish = lines_of(ish_text);
  std::vector<std::string> lines = chat(rng, 3);
  if (kind == Kind::reposted) {
    // Data lines 5-7 of the first block lost in the first copy, 20-22 in
    // the second: neither is good alone, together they hold every line.
    for (const auto& line : without(ish, {4, 5, 6})) lines.push_back(line);
    for (const auto& line : chat(rng, 2)) lines.push_back(line);
    for (const auto& line : without(ish, {19, 20, 21})) lines.push_back(line);
  } else {
    lines.insert(lines.end(), ish.begin(), ish.end());
  }
  for (const auto& line : chat(rng, 2)) lines.push_back(line);

  std::vector<std::string> shown;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    switch (kind) {
      case Kind::colour:
        shown.push_back("\x1B[0;3" + std::to_string(1 + rng.below(7)) + "m" + line +
                        "\x1B[0m\x1B[K");
        break;
      case Kind::pager:
        shown.push_back(i % 23 == 22 ? "-- More --(" + std::to_string(100 * i / lines.size()) +
                                           "%)\r" + std::string(20, ' ') + "\r" + line
                                     : line);
        break;
      case Kind::quoted:
        shown.push_back("> " + line);
        break;
      case Kind::indented:
        shown.push_back("    " + line);
        break;
      case Kind::wrapped:
        for (std::size_t at = 0; at < line.size() || at == 0; at += 72)
          shown.push_back(line.substr(at, 72));
        break;
      case Kind::overstruck:
        shown.push_back(bold(line));
        break;
      case Kind::titled:
        shown.push_back(i % 10 == 0 ? "\x1B]0;BBS - message " + std::to_string(i) + "\x07" + line
                                    : line);
        break;
      case Kind::chat_prefix:
        shown.push_back("12:" + std::to_string(10 + i % 50) + " guest> " + line);
        break;
      case Kind::prompted:
        shown.push_back("guest>" + line);
        break;
      case Kind::mixed:
        shown.push_back((i % 23 == 22 ? std::string("\x1B[7m--More--\x1B[m\r\x1B[K") : "") +
                        "\x1B[1;32m> " + line + "\x1B[m");
        break;
      case Kind::utf8_jis_trimmed:
        shown.push_back(i % 3 == 0 ? line + "   " : line);  // the blanks go at the end
        break;
      case Kind::stamped_wrapped:
        wrap("[21:" + std::to_string(10 + i % 50) + ":15] <kazu> " + line, 80, "", shown);
        break;
      case Kind::indented_wrapped:
        wrap("        " + line, 80, "", shown);
        break;
      case Kind::quoted_rewrapped:
        wrap(line, 72, "> ", shown);
        break;
      case Kind::narrow_wrapped:
        wrap(line, 30, "", shown);
        break;
      case Kind::utf8_reply:
        wrap(line, 60, "> ", shown);
        break;
      default:
        shown.push_back(line);
        break;
    }
  }
  switch (kind) {
    case Kind::cr_only:
      return join(shown, "\r");
    case Kind::lf_cr:
      return join(shown, "\n\r");
    case Kind::utf8:
      return to_utf8(join(shown, "\r\n"), Utf8Reading::cp932);
    case Kind::utf8_jis_trimmed: {
      std::string out = "\xEF\xBB\xBF";  // the byte-order mark
      for (std::string line : shown) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += to_utf8(line, Utf8Reading::jis) + "\n";
      }
      return out;
    }
    case Kind::web_page:
      return web_page_of(join(shown, "\n"));
    case Kind::utf8_reply:
      return to_utf8(join(shown, "\n"), Utf8Reading::jis);
    case Kind::mixed_line_ends: {
      // Each line its own end, in turn (pieces of logs of every kind pasted
      // together).
      static const char* const k_ends[] = {"\r\n", "\n", "\r", "\n\r"};
      std::string out;
      for (std::size_t i = 0; i < shown.size(); ++i) out += shown[i] + k_ends[i % 4];
      return out;
    }
    case Kind::cr_block: {
      // The chat before and after the ISH text ends in CR LF, the ISH
      // lines (titles included) in CR alone.
      const std::size_t first = lines.size() - 2 - ish.size();
      std::string out;
      for (std::size_t i = 0; i < shown.size(); ++i)
        out += shown[i] + (i >= first && i < first + ish.size() ? "\r" : "\r\n");
      return out;
    }
    case Kind::euc_jp: {
      std::string out;
      for (const auto& line : shown) out += to_euc_jp(line) + "\n";
      return out;
    }
    case Kind::iso_2022_jp:
    case Kind::iso_shifted:
    case Kind::iso_full_width: {
      const KanaForm form = kind == Kind::iso_2022_jp   ? KanaForm::escape
                            : kind == Kind::iso_shifted ? KanaForm::shift
                                                        : KanaForm::full_width;
      std::string out;
      for (const auto& line : shown) out += to_iso_2022_jp(line, form) + "\r\n";
      return out;
    }
    default:
      return join(shown, "\r\n");
  }
}

}  // namespace damage
