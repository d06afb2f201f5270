#include "platform/sjis_utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace console_text {
namespace {

const std::string k_fffd(k_replacement);

struct Case {
  std::string name;
  std::string sjis;
  std::string utf8;
};

// Whole texts: plain ASCII, the console's messages, the extension
// characters of code page 932, and bytes that are no Shift-JIS.
const std::vector<Case> k_texts = {
    {"ASCII and CR LF pass as they are", "Hit Any Key\r\n", "Hit Any Key\r\n"},
    {"backslash and tilde keep their ASCII form", "C:\\WORK\\~1", "C:\\WORK\\~1"},
    // "ファイルがありません(;_;)"
    {"a message",
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1(;_;)",
     "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81"
     "\xBE\xE3\x81\x9B\xE3\x82\x93(;_;)"},
    {"half-width katakana middle dot", "( \xA5\xA5)/", "( \xEF\xBD\xA5\xEF\xBD\xA5)/"},
    {"NEC extension: circled digit one", "\x87\x40", "\xE2\x91\xA0"},
    {"IBM extension: small roman numeral one", "\xFA\x40", "\xE2\x85\xB0"},
    {"NEC-selected IBM extension", "\xED\x40", "\xE7\xBA\x8A"},
    {"single bytes without a character",
     "a\x80"
     "b\xA0"
     "c\xFD\xFE\xFF",
     "a" + k_fffd + "b" + k_fffd + "c" + k_fffd + k_fffd + k_fffd},
    {"an unassigned two-byte code is one U+FFFD", "x\x85\x40y", "x" + k_fffd + "y"},
    {"a lead byte before CR LF keeps the line end", "A\x82\r\n", "A" + k_fffd + "\r\n"},
    {"a lead byte at the very end", "A\x82", "A" + k_fffd},
    {"NUL bytes stay", std::string("a\0b", 3), std::string("a\0b", 3)},
};

TEST(SjisToUtf8, ConvertsWholeTexts) {
  ASSERT_TRUE(SjisToUtf8().usable()) << "the C library has no code page 932";
  for (const Case& c : k_texts) EXPECT_EQ(sjis_to_utf8(c.sjis), c.utf8) << c.name;
}

// Every text cut at every place into two writes gives the same UTF-8 as
// the whole text: a character split across the writes comes out whole.
TEST(SjisToUtf8, ACharacterSplitAcrossTwoWritesComesOutWhole) {
  for (const Case& c : k_texts) {
    for (std::size_t cut = 0; cut <= c.sjis.size(); ++cut) {
      SjisToUtf8 converter;
      std::string out;
      converter.convert(c.sjis.substr(0, cut), out);
      converter.convert(c.sjis.substr(cut), out);
      converter.finish(out);
      EXPECT_EQ(out, c.utf8) << c.name << ", cut after " << cut << " bytes";
    }
  }
}

TEST(SjisToUtf8, TheFirstHalfAloneShowsNothingUntilTheSecondArrives) {
  SjisToUtf8 converter;
  std::string out;
  converter.convert("\x8E", out);  // first byte of "使"
  EXPECT_EQ(out, "");
  EXPECT_TRUE(converter.holding());
  converter.convert("\x67 ", out);
  EXPECT_EQ(out, "\xE4\xBD\xBF ");
  EXPECT_FALSE(converter.holding());
}

TEST(SjisToUtf8, LongTextsConvertCompletely) {
  std::string sjis;
  std::string utf8;
  for (int i = 0; i < 5000; ++i) {
    sjis +=
        "\x82\xA0\xA5"
        "a";
    utf8 +=
        "\xE3\x81\x82\xEF\xBD\xA5"
        "a";
  }
  EXPECT_EQ(sjis_to_utf8(sjis), utf8);
}

// Host text: UTF-8 stays as it is, whatever else is read as Shift-JIS.
TEST(HostTextToUtf8, KeepsUtf8AndConvertsTheRest) {
  const std::vector<Case> cases = {
      {"ASCII", "cannot open /tmp/x.cfg", "cannot open /tmp/x.cfg"},
      {"a UTF-8 path", "/home/\xE7\x94\xB0\xE4\xB8\xAD/vexlo.cfg",
       "/home/\xE7\x94\xB0\xE4\xB8\xAD/vexlo.cfg"},
      // "テスト", whose second bytes are ASCII letters
      {"a Shift-JIS directory", "/\x83\x65\x83\x58\x83\x67/vexlo.cfg",
       "/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/vexlo.cfg"},
      {"both in one line", "\xE7\x94\xB0 and \x83\x65", "\xE7\x94\xB0 and \xE3\x83\x86"},
      {"a lone lead byte", "a\x83", "a" + k_fffd},
      {"UTF-8 cut short is a Shift-JIS pair", "a\xE7\x94", "a\xE9\x80\x95"},
  };
  for (const Case& c : cases) EXPECT_EQ(host_text_to_utf8(c.sjis), c.utf8) << c.name;
}

// File names: a name converts whole or not at all, and back.
TEST(SjisNameToUtf8, ConvertsWholeNamesOnly) {
  struct NameCase {
    const char* what;
    std::string sjis;
    std::optional<std::string> utf8;
  } cases[] = {
      {"ASCII", "README.TXT", "README.TXT"},
      {"kana and kanji", "\x83\x65\x83\x58\x83\x67.TXT",
       "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.TXT"},
      {"a second byte 0x5C", "\x95\x5C.TXT", "\xE8\xA1\xA8.TXT"},
      {"half-width katakana", "\xC3\xBD\xC4.TXT", "\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84.TXT"},
      {"NEC extension", "\x87\x40", "\xE2\x91\xA0"},
      {"a lead byte at the end", "A\x83", std::nullopt},
      {"an unassigned code", "x\x85\x40", std::nullopt},
      {"a byte without a character", "a\xA0", std::nullopt},
      {"a NUL", std::string("a\0b", 3), std::nullopt},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(sjis_name_to_utf8(c.sjis), c.utf8) << c.what;
    if (c.utf8) {
      EXPECT_EQ(utf8_to_sjis(*c.utf8), c.sjis) << c.what << ": back";
    }
  }
  EXPECT_EQ(utf8_to_sjis("\xF0\x9F\x98\x80"), std::nullopt) << "no Shift-JIS form";
  EXPECT_EQ(utf8_to_sjis("\xE3\x83"), std::nullopt) << "no UTF-8";
}

TEST(LocaleNamesUtf8, TheFirstVariableThatIsSetCounts) {
  using V = std::optional<std::string_view>;
  struct LocaleCase {
    V lc_all, lc_ctype, lang;
    bool utf8;
  } cases[] = {
      {std::nullopt, std::nullopt, "C.UTF-8", true},
      {std::nullopt, std::nullopt, "ja_JP.utf8", true},
      {std::nullopt, std::nullopt, "de_DE.UTF-8@euro", true},
      {std::nullopt, std::nullopt, "ja_JP.SJIS", false},
      {std::nullopt, std::nullopt, "C", false},
      {"C", std::nullopt, "C.UTF-8", false},
      {"", std::nullopt, "C.UTF-8", true},
      {std::nullopt, "POSIX", "C.UTF-8", false},
      {std::nullopt, "en_US.UTF-8", "C", true},
      {std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const LocaleCase& c : cases) {
    EXPECT_EQ(locale_names_utf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << c.lc_all.value_or("-") << " " << c.lc_ctype.value_or("-") << " " << c.lang.value_or("-");
  }
}

}  // namespace
}  // namespace console_text
