#pragma once
// Text for a system whose character set is UTF-8: the programs' Shift-JIS
// text (code page 932, with its NEC and IBM extension characters) turned
// into UTF-8 as it is written, and the names of carried files turned into
// the names they get on such a system. Shared by every program; it holds
// nothing of any of them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace console_text {

// The first byte of a two-byte Shift-JIS character, and the bytes that may
// follow one.
constexpr bool is_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
constexpr bool is_trail_byte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// U+FFFD, shown in place of every byte (or two-byte character) that has no
// UTF-8 form.
inline constexpr std::string_view k_replacement = "\xEF\xBF\xBD";

// Converts a stream of console text piece by piece. A two-byte character
// split across two pieces comes out whole: a lead byte at the end of a
// piece is held back until the next one. Nothing is dropped: what does not
// convert becomes U+FFFD, and a CR or LF after a lone lead byte stays.
class SjisToUtf8 {
 public:
  SjisToUtf8();
  ~SjisToUtf8();
  SjisToUtf8(const SjisToUtf8&) = delete;
  SjisToUtf8& operator=(const SjisToUtf8&) = delete;

  // False when the C library has no conversion from code page 932; then
  // nothing is to be converted.
  bool usable() const;
  // Appends the UTF-8 form of `bytes` to `out`, holding back a lead byte
  // at the end.
  void convert(std::string_view bytes, std::string& out);
  // The text ends: a lead byte held back becomes U+FFFD.
  void finish(std::string& out);
  bool holding() const { return m_held; }

 private:
  void convert_whole(std::string_view bytes, std::string& out);

  void* m_descriptor;  // the C library's conversion, or null
  bool m_held = false;
  char m_lead = 0;
};

// Converts one piece of text that ends where the text ends (a line of its
// own): `bytes` in UTF-8.
std::string sjis_to_utf8(std::string_view bytes);

// The length of the UTF-8 character of more than one byte that begins
// `bytes` (2 to 4), or 0 when none does.
std::size_t utf8_sequence_length(std::string_view bytes);

// Text of the host (a path typed or found on the system, mixed with the
// programs' own words and names) for a UTF-8 system: what is UTF-8 in it
// already stays, every other byte is read as Shift-JIS and converted (so a
// directory with a Shift-JIS name still reads right), U+FFFD where that
// gives no character.
std::string host_text_to_utf8(std::string_view text);

// The UTF-8 name of a file whose name is the Shift-JIS `name`: none when
// `name` holds a byte or a character that has no UTF-8 form (a lead byte
// without its second byte, an unassigned code), or a NUL; such a name keeps
// its bytes. No Shift-JIS character turns into "/" or "\".
std::optional<std::string> sjis_name_to_utf8(std::string_view name);

// A carried name as a UTF-8 system shows it: the UTF-8 name it has on disk
// when it converts whole (see sjis_name_to_utf8), else its bytes read as
// host text (a name that came in UTF-8 already stays as it is).
std::string shown_name(std::string_view name);

// The Shift-JIS bytes of the UTF-8 text `text`; none when a character has
// no Shift-JIS form or the text is no UTF-8.
std::optional<std::string> utf8_to_sjis(std::string_view text);

// Whether the locale named by the environment's LC_ALL, LC_CTYPE and LANG
// (the first that is set and not empty) names UTF-8 as its character set
// ("C.UTF-8", "ja_JP.utf8", "de_DE.UTF-8@euro").
bool locale_names_utf8(std::optional<std::string_view> lc_all,
                       std::optional<std::string_view> lc_ctype,
                       std::optional<std::string_view> lang);

// Whether the locale that the environment selects has UTF-8 as its
// character set: as the C library reports it (setlocale(LC_ALL, "")), or,
// for a locale that the system does not have, as its name says. The
// program's own locale is left as it was.
bool locale_is_utf8();

// The form of a program's text on its standard output and standard error,
// decided once at its start: UTF-8 when the locale's character set is
// UTF-8 (and the C library can convert), the bytes as they are otherwise.
// Each write goes through here, so a two-byte character split between two
// writes comes out whole.
class StandardText {
 public:
  StandardText();

  // Whether the text is converted at all.
  bool converts() const { return m_to_utf8 != nullptr; }
  // The program's Shift-JIS `bytes`: themselves, or their UTF-8 form
  // written into `room`, a lead byte at the end held back for the next
  // piece.
  std::string_view text(std::string_view bytes, std::string& room);
  // Host text (a path, the system's words): itself, or its UTF-8 form
  // (host_text_to_utf8) in `room` after the U+FFFD of a lead byte held back.
  std::string_view host(std::string_view text, std::string& room);
  bool holding() const { return m_to_utf8 && m_to_utf8->holding(); }
  // The end of the text: U+FFFD for a lead byte held back, else nothing.
  std::string_view finish(std::string& room);
  // A line of host text for standard error.
  std::string error_line(std::string_view line) const;
  // A carried name as the output shows it (shown_name).
  std::string name(std::string_view name) const;

 private:
  std::unique_ptr<SjisToUtf8> m_to_utf8;  // none when nothing is converted
};

}  // namespace console_text
