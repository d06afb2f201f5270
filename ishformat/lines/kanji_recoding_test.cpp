#include "ishformat/lines/kanji_recoding.h"

#include <gtest/gtest.h>

#include <string>

#include "ishformat/codec/alphabets.h"
#include "tests/damage/kanji_codes.h"

namespace ish::lines {
namespace {

std::string recoded(const std::string& raw, Recoding recoding) {
  ScreenLine out;
  if (recoding == Recoding::euc_jp) {
    euc_jp_text(raw, 0, raw.size(), out);
  } else {
    iso_2022_jp_text(raw, 0, raw.size(), out);
  }
  return std::string(out.text());
}

// Every byte an sjis, non-kana or jis8 line can hold: ASCII, half-width
// katakana, and every lead byte with every trail byte.
std::string every_line_character() {
  std::string text;
  for (int c = 0x21; c < 0x7F; ++c) text += static_cast<char>(c);
  for (int c = 0xA1; c <= 0xDF; ++c) text += static_cast<char>(c);
  for (const unsigned char lead : k_lead_symbols) {
    for (const unsigned char trail : k_sj2_symbols) {
      text += static_cast<char>(lead);
      text += static_cast<char>(trail);
    }
  }
  // Voiced pairs that a gateway composes into one character.
  text += "\xB6\xDE\xCA\xDF\xB3\xDE\xCE\xDE\xDE\xDF\xB1\xDE";
  return text;
}

TEST(KanjiRecoding, JisCodesBecomeShiftJis) {
  const struct {
    unsigned code;
    std::string sjis;
  } k_cases[] = {
      {0x3021, "\x88\x9F"},  // the first kanji
      {0x7426, "\xEA\xA4"},  // the last one
      {0x2121, "\x81\x40"},  // the full-width blank has no half-width form
      {0x2522, "\xB1"},      // "a"
      {0x252C, "\xB6\xDE"},  // "ga"
      {0x2551, "\xCA\xDF"},  // "pa"
      {0x2574, "\xB3\xDE"},  // "vu"
      {0x2543, "\xAF"},      // small "tsu"
      {0x2123, "\xA1"},      // the full stop
      {0x212B, "\xDE"},      // the voicing mark alone
      {0x2575, "\x83\x95"},  // small "ka": no half-width form
  };
  for (const auto& c : k_cases) {
    unsigned char out[2];
    const std::size_t n = jis_to_shift_jis(static_cast<unsigned char>(c.code >> 8),
                                           static_cast<unsigned char>(c.code & 0xFF), out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), n), c.sjis) << std::hex << c.code;
  }
}

TEST(KanjiRecoding, EveryLineCharacterComesBack) {
  const std::string sjis = every_line_character();
  EXPECT_EQ(recoded(damage::to_euc_jp(sjis), Recoding::euc_jp), sjis) << "EUC-JP";
  for (const auto form :
       {damage::KanaForm::escape, damage::KanaForm::shift, damage::KanaForm::full_width}) {
    EXPECT_EQ(recoded(damage::to_iso_2022_jp(sjis, form), Recoding::iso_2022_jp), sjis)
        << "ISO-2022-JP, kana form " << static_cast<int>(form);
  }
}

TEST(KanjiRecoding, BrokenCodesBecomeBlanks) {
  const struct {
    const char* what;
    std::string raw;
    Recoding recoding;
    std::string out;
  } k_cases[] = {
      {"a lone EUC byte",
       "a\xA4"
       "b",
       Recoding::euc_jp, "a b"},
      {"SS2 without kana",
       "\x8E"
       "A",
       Recoding::euc_jp, " A"},
      {"JIS X 0212", "\x8F\xB0\xA1z", Recoding::euc_jp, " z"},
      {"a byte from 0x80 up outside a code", "\xFF", Recoding::euc_jp, " "},
      {"colour around EUC text", "\x1B[1m\xB0\xA1\x1B[m", Recoding::euc_jp, "\x88\x9F"},
      {"an odd byte in the two-byte set", "\x1B$B0", Recoding::iso_2022_jp, " "},
      {"a blank in the two-byte set", "\x1B$B0! 0!", Recoding::iso_2022_jp, "\x88\x9F \x88\x9F"},
      {"JIS-Roman reads as ASCII", "\x1B(J\\~", Recoding::iso_2022_jp, "\\~"},
      {"colour in the two-byte set", "\x1B$B\x1B[1m0!\x1B(B", Recoding::iso_2022_jp, "\x88\x9F"},
  };
  for (const auto& c : k_cases) EXPECT_EQ(recoded(c.raw, c.recoding), c.out) << c.what;
}

TEST(KanjiRecoding, SaysWhetherItChangedAnything) {
  ScreenLine out;
  EXPECT_FALSE(euc_jp_text("plain", 0, 5, out));
  EXPECT_TRUE(euc_jp_text("\xB0\xA1", 0, 2, out));
  EXPECT_FALSE(iso_2022_jp_text("\x1B(Bplain", 0, 8, out));
  EXPECT_TRUE(
      iso_2022_jp_text("\x0E"
                       "1\x0F",
                       0, 3, out));
}

}  // namespace
}  // namespace ish::lines
