// The kanji codes of the mangled logs checked against the system's own
// converter, iconv: the generator's EUC-JP is iconv's, and what iconv makes
// of Shift_JIS text in EUC-JP and in ISO-2022-JP (half-width katakana as
// ESC ( I) the line reader turns back into the same Shift_JIS bytes.
#include <gtest/gtest.h>

#include <string>

#include "ishformat/codec/alphabets.h"
#include "ishformat/lines/kanji_recoding.h"
#include "tests/damage/kanji_codes.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

const char* const k_iconv = "/usr/bin/iconv";

// Every character an sjis, non-kana or jis8 line can hold.
std::string every_line_character() {
  std::string text;
  for (int c = 0x21; c < 0x7F; ++c) text += static_cast<char>(c);
  for (int c = 0xA1; c <= 0xDF; ++c) text += static_cast<char>(c);
  for (const unsigned char lead : ish::k_lead_symbols) {
    for (const unsigned char trail : ish::k_sj2_symbols) {
      text += static_cast<char>(lead);
      text += static_cast<char>(trail);
    }
  }
  return text;
}

std::string iconv_to(const std::string& code, const std::string& sjis) {
  const ProcessResult result = run({k_iconv, "-f", "SHIFT_JIS", "-t", code}, {{}, sjis, {}, false});
  EXPECT_EQ(result.status, 0) << code;
  return result.out;
}

TEST(KanjiCodes, AsTheSystemsConverterWritesThem) {
  if (!fs::exists(k_iconv)) GTEST_SKIP() << "no iconv";
  const std::string sjis = every_line_character();

  const std::string euc = iconv_to("EUC-JP", sjis);
  EXPECT_TRUE(damage::to_euc_jp(sjis) == euc) << "the generator's EUC-JP is iconv's";
  ish::lines::ScreenLine back;
  ish::lines::euc_jp_text(euc, 0, euc.size(), back);
  EXPECT_TRUE(back.text() == sjis) << "EUC-JP turned back";

  const std::string jis = iconv_to("ISO-2022-JP-3", sjis);
  ish::lines::ScreenLine from_jis;
  ish::lines::iso_2022_jp_text(jis, 0, jis.size(), from_jis);
  EXPECT_TRUE(from_jis.text() == sjis) << "ISO-2022-JP turned back";
}

}  // namespace
}  // namespace e2e
