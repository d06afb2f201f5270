#pragma once
// Console text for a terminal that shows UTF-8: the programs' Shift-JIS
// text (code page 932, with its NEC and IBM extension characters) turned
// into UTF-8 as it is written. Shared by vexlo and qorvet; it holds nothing
// of either.

#include <memory>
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

// Whether the locale that the environment selects (setlocale(LC_ALL, ""))
// has UTF-8 as its character set. The program's own locale is left as it
// was.
bool locale_is_utf8();

// Whether text written to `fd` is read on a terminal that shows UTF-8: `fd`
// is a terminal and the locale's character set is UTF-8.
bool shows_utf8(int fd);

// The form that a program's text takes on its standard output and
// standard error, decided once at its start: UTF-8 when standard output is
// a terminal that shows UTF-8 (and standard error too when it is a
// terminal), the Shift-JIS bytes as they are everywhere else, and when the
// C library cannot convert.
class StandardText {
 public:
  StandardText();

  // Whether the text is converted at all.
  bool converts() const { return m_to_utf8 != nullptr; }
  // `bytes` in the form of standard output: themselves, or their UTF-8
  // form written into `room`, with a lead byte at the end held back for
  // the next piece.
  std::string_view output(std::string_view bytes, std::string& room);
  // Whether a lead byte is held back.
  bool holding() const { return m_to_utf8 && m_to_utf8->holding(); }
  // The end of the text: U+FFFD for a lead byte held back, else nothing.
  std::string_view finish(std::string& room);
  // `line` in the form of standard error.
  std::string error_line(std::string_view line) const;

 private:
  std::unique_ptr<SjisToUtf8> m_to_utf8;  // none when nothing is converted
  bool m_errors_utf8 = false;
};

}  // namespace console_text
