#include "ishformat/lines/screen_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ish::lines {
namespace {

std::string screen_of(const std::string& raw) {
  ScreenLine out;
  screen_text(raw, 0, raw.size(), out);
  return std::string(out.text());
}

TEST(ScreenText, ShowsWhatATerminalShowed) {
  const struct {
    const char* what;
    std::string raw;
    std::string shown;
  } k_cases[] = {
      {"colour around a line", "\x1B[0;33mABC\x1B[0m\x1B[K", "ABC"},
      {"colour without parameters", "\x1B[mA\x1B[1mB", "AB"},
      {"cursor moves", "\x1B[2J\x1B[10;1HA\x1B[?25lB", "AB"},
      {"a window title ended by BEL",
       "\x1B]0;chat log\x07"
       "ABC",
       "ABC"},
      {"a window title ended by ST", "\x1B]2;t\x1B\\ABC", "ABC"},
      {"a device string", "\x1BPq#0;2\x1B\\A", "A"},
      {"ESC and one character",
       "\x1B"
       "7A\x1B"
       "8B\x1B=",
       "AB"},
      {"a character set designation", "\x1B(BA\x1B$BB", "AB"},
      {"a control byte inside a sequence",
       "\x1B[3\x01"
       "1mA",
       "A"},
      {"ESC inside a sequence starts another", "\x1B[3\x1B[0mA", "A"},
      {"a sequence cut off at the end", "AB\x1B[0;3", "AB"},
      {"ESC at the end", "AB\x1B", "AB"},
      {"ESC before a kanji byte", "\x1B\x82\xA0", "\x82\xA0"},
      {"bold by overstrike", "A\bAB\bB", "AB"},
      {"underline by overstrike", "_\bA_\bB", "AB"},
      {"two characters back", "AB\b\bCD", "CD"},
      {"a backspace at the start", "\bA", "A"},
      {"back with nothing written after", "ABC\b", "ABC"},
      {"other control bytes dropped",
       "A\tB\x01"
       "C\x7F\x1A"
       "D",
       "ABCD"},
      {"blanks and bytes from 0x80 kept", " \x8E\xB1 ", " \x8E\xB1 "},
  };
  for (const auto& c : k_cases) EXPECT_EQ(screen_of(c.raw), c.shown) << c.what;
}

TEST(ScreenText, EveryCharacterKnowsItsRawOffset) {
  const std::string raw = "\x1B[0mAB\bC";
  ScreenLine out;
  screen_text(raw, 0, raw.size(), out);
  ASSERT_EQ(out.text(), "AC");
  EXPECT_EQ(out.from(0), 4u);
  EXPECT_EQ(out.from(1), 7u);  // the C overwrote the B
}

TEST(ScreenText, LongLinesTakeMemoryAndKeepTheirOffsets) {
  std::string raw;
  for (int i = 0; i < 300; ++i) raw += "\x1B[1mab";
  ScreenLine out;
  screen_text(raw, 0, raw.size(), out);
  ASSERT_EQ(out.size(), 600u);
  EXPECT_EQ(out.from(0), 4u);
  EXPECT_EQ(out.from(599), raw.size() - 1);
  ScreenLine copy = out;
  copy.append(out);
  EXPECT_EQ(copy.text(), std::string(out.text()) + std::string(out.text()));
}

TEST(ScreenText, ReadsOnlyItsRange) {
  // A sequence that would run past the range stops at its end.
  const std::string raw = "xx\x1B]title\x07yy";
  ScreenLine out;
  screen_text(raw, 2, 6, out);
  EXPECT_EQ(out.text(), "");
  out.clear();
  screen_text(raw, 10, raw.size(), out);
  EXPECT_EQ(out.text(), "yy");
  EXPECT_EQ(out.from(0), 10u);
}

TEST(ScreenText, TellsWhereItDiffersFromDroppingControlBytes) {
  const std::string raw = "\x1B[0mA\r\tB\x7F";
  EXPECT_TRUE(has_screen_controls(raw, 0, raw.size()));
  EXPECT_FALSE(has_screen_controls("A\r\tB", 0, 4));
  EXPECT_TRUE(has_screen_controls("A\bB", 0, 3));
}

TEST(EscapeSequence, TellsTheKanjiDesignations) {
  const struct {
    std::string raw;
    Designation designation;
    std::size_t length;
  } k_cases[] = {
      {"\x1B(B", Designation::ascii, 3},      {"\x1B(J", Designation::ascii, 3},
      {"\x1B$B", Designation::jis_x0208, 3},  {"\x1B$@", Designation::jis_x0208, 3},
      {"\x1B$(Q", Designation::jis_x0208, 4}, {"\x1B(I", Designation::jis_x0201_kana, 3},
      {"\x1B$A", Designation::none, 3},       {"\x1B[1m", Designation::none, 4},
      {"\x1B(", Designation::none, 2},
  };
  for (const auto& c : k_cases) {
    const EscapeSequence sequence = escape_sequence_at(c.raw, 0);
    EXPECT_EQ(sequence.designation, c.designation) << c.raw.substr(1);
    EXPECT_EQ(sequence.length, c.length) << c.raw.substr(1);
  }
}

}  // namespace
}  // namespace ish::lines
