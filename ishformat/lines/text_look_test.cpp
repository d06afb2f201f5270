#include "ishformat/lines/text_look.h"

#include <gtest/gtest.h>

#include <string>

namespace ish::lines {
namespace {

TEST(TextLook, SaysWhatALogLooksLike) {
  const struct {
    const char* name;
    std::string text;
    std::string words;
  } cases[] = {
      {"empty", "", "it is empty"},
      {"ASCII", "hello\r\n", "its text is ASCII only"},
      {"UTF-8", "\xe3\x81\x82\n", "its text is UTF-8"},
      {"Shift_JIS", "\x82\xa0\n", "its text is Shift_JIS or another kanji code"},
      {"web page", "<HTML><body><pre>a &lt; b</pre>",
       "it looks like a web page, its text is ASCII only"},
      {"web page in UTF-8", "<pre>\xe3\x81\x82</pre>",
       "it looks like a web page, its text is UTF-8"},
      {"binary", std::string("a\0b", 3), "it holds binary data, not text"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(look_of(c.text)), c.words) << c.name;
}

TEST(TextLook, TellsUtf8ThatDoesNotConvertBack) {
  EXPECT_FALSE(look_of("\xe3\x81\x82").unconvertible);
  EXPECT_TRUE(look_of("\xe3\x81\x82\xc3\xa9").unconvertible);  // an e with an acute accent
  EXPECT_FALSE(look_of("\x82\xa0\xc3\xa9").unconvertible);     // not UTF-8 throughout
}

}  // namespace
}  // namespace ish::lines
