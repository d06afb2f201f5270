#include "names/unicode_to_sjis.h"

#include <gtest/gtest.h>

#include <string>

namespace names {
namespace {

std::string code_of(char32_t c) {
  unsigned char out[2];
  const std::size_t n = sjis_of(c, out);
  return std::string(reinterpret_cast<const char*>(out), n);
}

TEST(SjisOf, EveryReadingOfTheCommonConvertersGoesBack) {
  const struct {
    char32_t c;
    std::string code;
  } cases[] = {
      {U'A', "A"},          {0x3042, "\x82\xa0"},                 // hiragana a
      {0xFF76, "\xb6"},                                           // half-width katakana ka
      {0x9B5A, "\x8b\x9b"},                                       // kanji sakana
      {0x00A5, "\x5c"},     {0x203E, "\x7e"},                     // JIS X 0201 readings
      {0xFF5E, "\x81\x60"}, {0x301C, "\x81\x60"},                 // wave dash
      {0x2225, "\x81\x61"}, {0x2016, "\x81\x61"},                 // double vertical line
      {0xFFE0, "\x81\x91"}, {0x00A2, "\x81\x91"},                 // cent
      {0xFFE1, "\x81\x92"}, {0x00A3, "\x81\x92"},                 // pound
      {0xFFE2, "\x81\xca"}, {0x00AC, "\x81\xca"},                 // not
      {0xFF0D, "\x81\x7c"}, {0x2212, "\x81\x7c"},                 // minus
      {0x2015, "\x81\x5c"}, {0x2014, "\x81\x5c"},                 // dash
      {0x2460, "\x87\x40"},                                       // circled one (NEC row 13)
      {0x00E9, ""},         {0xFFFD, ""},         {0x1F600, ""},  // no code
  };
  for (const auto& c : cases)
    EXPECT_EQ(code_of(c.c), c.code) << "U+" << std::hex << static_cast<unsigned>(c.c);
}

TEST(Utf8CharAt, ReadsOnlyWellFormedSequences) {
  const struct {
    const char* name;
    std::string text;
    char32_t code;
    std::size_t length;
  } cases[] = {
      {"two bytes", "\xc2\xa5x", 0xA5, 2},
      {"three bytes", "\xe3\x81\x82", 0x3042, 3},
      {"four bytes", "\xf0\x9f\x98\x80", 0x1F600, 4},
      {"ASCII is no sequence", "a", 0, 0},
      {"overlong", "\xc0\x80", 0, 0},
      {"overlong three", "\xe0\x80\x80", 0, 0},
      {"surrogate", "\xed\xa0\x80", 0, 0},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", 0, 0},
      {"cut short", "\xe3\x81", 0, 0},
      {"bad continuation", "\xe3\x41\x82", 0, 0},
      {"a Shift_JIS kanji", "\x93\xfa", 0, 0},
  };
  for (const auto& c : cases) {
    const Utf8Char got = utf8_char_at(c.text);
    EXPECT_EQ(got.length, c.length) << c.name;
    EXPECT_EQ(got.code, c.code) << c.name;
  }
}

}  // namespace
}  // namespace names
