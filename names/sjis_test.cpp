#include "names/sjis.h"

#include <gtest/gtest.h>

#include "tests/support/failing_allocator.h"

namespace names {
namespace {

TEST(LowerCase, ChangesOnlyOneByteLetters) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"ascii", "LZH.Txt", "lzh.txt"},
      {"second byte in A-Z stays", "\x83\x41Z", "\x83\x41z"},
      {"halfwidth katakana stay", "\xB1\xB2Q", "\xB1\xB2q"},
      {"incomplete last character stops", "AB\x81", "ab\x81"},
      {"lead byte before letter",
       "\xE0"
       "A"
       "B",
       "\xE0"
       "Ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(lower_cased(c.in), c.out) << c.name;
}

TEST(IgnoringCase, FoldsOnlyOneByteLetters) {
  struct Case {
    const char* what;
    std::string a, b;
    bool equal;
  } cases[] = {
      {"ascii letters", "Readme.TXT", "README.txt", true},
      {"other bytes must agree", "A-B.TXT", "a_b.txt", false},
      {"a second byte in A-Z is no letter", "\x83\x41.TXT", "\x83\x61.txt", false},
      {"two-byte characters alike, letters after them folded", "\x83\x41Z", "\x83\x41z", true},
      {"halfwidth katakana are one-byte characters", "\xB1Q", "\xB1q", true},
      // 0x41 and 0x61 are "A" and "a", 0x42 and 0x62 "B" and "b".
      {"a lead byte then a letter: one character", "\xE0\x41", "\xE0\x61", false},
      {"letters after that character fold", "\xE0\x41\x42", "\xE0\x41\x62", true},
      {"an incomplete last character", "AB\x81", "ab\x81", true},
      {"lengths differ", "ABC", "ab", false},
      {"empty", "", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equal_ignoring_case(c.a, c.b), c.equal) << c.what;
    EXPECT_EQ(compare_ignoring_case(c.a, c.b) == 0, c.equal) << c.what;
    // The order is that of the lower-cased copies.
    const int copies = lower_cased(c.a).compare(lower_cased(c.b));
    EXPECT_EQ(compare_ignoring_case(c.a, c.b) < 0, copies < 0) << c.what;
    EXPECT_EQ(compare_ignoring_case(c.b, c.a) < 0, copies > 0) << c.what;
  }
}

TEST(FindLastOf, SkipsSecondBytes) {
  // 0x95 0x5C is one two-byte character whose second byte looks like "\".
  EXPECT_EQ(find_last_of("a\\\x95\x5C"
                         "b",
                         "\\"),
            std::optional<std::size_t>(1));
  EXPECT_EQ(find_last_of("\x95\x5C", "\\"), std::nullopt);
  EXPECT_EQ(find_last_of("a.b.c", "."), std::optional<std::size_t>(3));
  EXPECT_EQ(find_last_of("", "."), std::nullopt);
}

TEST(Tokenizer, CutsAtDelimitersWithPerCallSets) {
  Tokenizer t("  lzh=lha e\t$FILE$\n");
  EXPECT_EQ(t.next("= \t"), std::optional<std::string_view>("lzh"));
  EXPECT_EQ(t.next("= \t\n"), std::optional<std::string_view>("lha"));
  EXPECT_EQ(t.next(" \t\n"), std::optional<std::string_view>("e"));
  EXPECT_EQ(t.next(" \t\n"), std::optional<std::string_view>("$FILE$"));
  EXPECT_EQ(t.next(" \t\n"), std::nullopt);
}

TEST(Tokenizer, TwoByteCharacterNeverSplits) {
  // 0x81 0x40 is the ideographic space; its second byte is not a blank.
  Tokenizer t(
      "\x81\x40"
      "a b");
  EXPECT_EQ(t.next(" @"), std::optional<std::string_view>("\x81\x40"
                                                          "a"));
  EXPECT_EQ(t.next(" "), std::optional<std::string_view>("b"));
  EXPECT_EQ(t.next(" "), std::nullopt);
}

TEST(Tokenizer, TokenToTheEndEndsTheScan) {
  Tokenizer t("name");
  EXPECT_EQ(t.next(" "), std::optional<std::string_view>("name"));
  EXPECT_EQ(t.next(" "), std::nullopt);
  Tokenizer blanks("   ");
  EXPECT_EQ(blanks.next(" "), std::nullopt);
}

TEST(EqualAtMost, StopsAtNOrTerminator) {
  EXPECT_TRUE(equal_at_most("vxlfile", "vxl", 3));
  EXPECT_FALSE(equal_at_most("vx", "vxl", 3));
  EXPECT_TRUE(equal_at_most("abc", "abc", 8));
  EXPECT_FALSE(equal_at_most("abcd", "abc", 8));
  EXPECT_TRUE(equal_at_most("", "", 3));
}

}  // namespace
}  // namespace names
