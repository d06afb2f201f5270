#include "ishformat/lines/converted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ish::lines {
namespace {

TEST(ConvertedText, Utf8GoesBackToShiftJis) {
  const struct {
    const char* name;
    std::string raw;
    std::string text;
    bool utf8;
  } cases[] = {
      {"kanji and kana", "a\xe6\x97\xa5\xef\xbd\xb6z", "a\x93\xfa\xb6z", true},
      {"byte-order mark dropped", "\xef\xbb\xbf!abc", "!abc", true},
      {"JIS X 0201 readings", "\xc2\xa5\xe2\x80\xbe", "\x5c\x7e", true},
      {"no code: a blank", "x\xc3\xa9y", "x y", true},
      {"Shift_JIS bytes stay", "\x93\xfa", "\x93\xfa", false},
      {"colour removed", "\x1b[31m\xe3\x81\x82\x1b[m", "\x82\xa0", true},
      {"ASCII alone", "abc", "abc", false},
  };
  for (const auto& c : cases) {
    ScreenLine out;
    EXPECT_EQ(utf8_text(c.raw, 0, c.raw.size(), out), c.utf8) << c.name;
    EXPECT_EQ(out.text(), c.text) << c.name;
  }
}

TEST(ConvertedText, WebPageTagsAndEntitiesGo) {
  const struct {
    const char* name;
    std::string raw;
    std::string text;
    bool markup;
  } cases[] = {
      {"named entities", "&lt;a&gt;&amp;&quot;", "<a>&\"", true},
      {"numeric entities", "&#60;&#x3e;&#12354;", "<>\x82\xa0", true},
      {"tags removed", "<pre>ab</pre><br/>", "ab", true},
      {"a lone < stays", "a < b", "a < b", false},
      {"a < without > stays", "<pre", "<pre", false},
      {"a chat name is no tag", "<kazu> hi", "<kazu> hi", false},
      {"a comment goes", "<!-- saved -->x", "x", true},
      {"upper case", "<PRE>x</PRE>", "x", true},
      {"unknown entity stays", "&bogus;x", "&bogus;x", false},
      {"UTF-8 inside", "<b>\xe6\x97\xa5</b>", "\x93\xfa", true},
      {"entity cut short", "&#1234", "&#1234", false},
  };
  for (const auto& c : cases) {
    ScreenLine out;
    EXPECT_EQ(web_page_text(c.raw, 0, c.raw.size(), out), c.markup) << c.name;
    EXPECT_EQ(out.text(), c.text) << c.name;
    EXPECT_EQ(has_web_markup(c.raw, 0, c.raw.size()), c.markup) << c.name;
  }
}

TEST(ConvertedText, LooksTellUtf8AndWhatDoesNotConvertBack) {
  EXPECT_FALSE(utf8_look("abc", 0, 3).utf8);
  EXPECT_TRUE(utf8_look("\xe3\x81\x82", 0, 3).utf8);
  EXPECT_FALSE(utf8_look("\xe3\x81\x82", 0, 3).unconvertible);
  EXPECT_TRUE(utf8_look("\xc3\xa9", 0, 2).unconvertible);
  EXPECT_FALSE(utf8_look("\x93\xfa", 0, 2).utf8);
}

// Many "<" without a ">": read in one pass (a quadratic reading would take
// minutes here).
TEST(ConvertedText, ManyOpenTagsReadInLinearTime) {
  std::string many;
  for (int i = 0; i < (1 << 19); ++i) many += "<b ";
  ScreenLine out;
  web_page_text(many, 0, many.size(), out);
  EXPECT_EQ(out.size(), many.size());
  EXPECT_FALSE(has_web_markup(many, 0, many.size()));
}

}  // namespace
}  // namespace ish::lines
