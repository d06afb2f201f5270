#include "ishformat/lines/line_recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ishformat/lines/testing/log_maker.h"
#include "ishformat/lines/testing/recording_target.h"
#include "ishformat/lines/testing/records.h"
#include "tests/damage/kanji_codes.h"

namespace ish::lines {
namespace {

using testing::read_all;
using testing::RecordingTarget;
using testing::Taken;

constexpr Mode k_modes[] = {Mode::jis7, Mode::jis8, Mode::sjis, Mode::nonkana};

const std::string k_header = testing::header_line("FILE", "TXT", Mode::jis7, 100);

// What a line holding `line` at raw offset `at` gives when found so.
Taken data_found(const std::string& line, unsigned number, Found found, std::size_t at,
                 Recoding recoding = Recoding::none) {
  return {RecordKind::data, found, recoding, at, number, line};
}

TEST(LineRecovery, FindsADataLineHoweverTheTerminalSavedIt) {
  for (const Mode mode : k_modes) {
    const std::string line = testing::data_line(mode, 7, 1);
    const struct {
      const char* what;
      std::string log;
      Found found;
      std::size_t at;  // raw offset of the line's first character
    } k_cases[] = {
        {"as it stands", line + "\r\n", Found::plain, 0},
        {"a quote prefix", "> " + line + "\n", Found::inside, 2},
        {"indented by four blanks", "    " + line + "\n", Found::inside, 4},
        {"a chat prefix", "12:34 guest> " + line + "\n", Found::inside, 13},
        {"a prompt glued in front", "guest>" + line + "\n", Found::inside, 6},
        {"colour around it", "\x1B[0;33m" + line + "\x1B[0m\x1B[K\r\n", Found::screen, 7},
        // (The CR before the line ends a line: the line then stands alone.)
        {"a pager prompt overwritten", "-- More --(42%)\r               \r" + line + "\n",
         Found::plain, 32},
        {"a pager prompt overwritten in colour",
         "\x1B[7m--More--\x1B[m\r\x1B[K" + line + "\x1B[m\n", Found::screen, 19},
        {"wrapped at 72 columns", line.substr(0, 72) + "\r\n" + line.substr(72) + "\r\n",
         Found::joined, 0},
        {"trailing blanks and words", line + "   end\n", Found::plain, 0},
    };
    for (const auto& c : k_cases) {
      const auto taken = read_all(c.log, RecordingTarget(mode));
      EXPECT_EQ(taken, std::vector<Taken>{data_found(line, 7, c.found, c.at)})
          << c.what << ", mode " << mode_info(mode).name;
    }
  }
}

TEST(LineRecovery, TurnsOtherKanjiCodesBack) {
  for (const Mode mode : {Mode::jis8, Mode::sjis, Mode::nonkana}) {
    // A line that holds bytes from 0x80 up, as nearly every one does.
    std::string line;
    for (unsigned seed = 1; line.find_first_of("\xB0\x89\xE0") == std::string::npos; ++seed)
      line = testing::data_line(mode, 3, seed);
    const struct {
      const char* what;
      std::string log;
      Recoding recoding;
    } k_cases[] = {
        {"EUC-JP", damage::to_euc_jp(line), Recoding::euc_jp},
        {"ISO-2022-JP, kana escaped", damage::to_iso_2022_jp(line, damage::KanaForm::escape),
         Recoding::iso_2022_jp},
        {"ISO-2022-JP, kana shifted", damage::to_iso_2022_jp(line, damage::KanaForm::shift),
         Recoding::iso_2022_jp},
        {"ISO-2022-JP, kana made full-width",
         damage::to_iso_2022_jp(line, damage::KanaForm::full_width), Recoding::iso_2022_jp},
    };
    for (const auto& c : k_cases) {
      const auto taken = read_all("> " + c.log + "\r\n", RecordingTarget(mode));
      ASSERT_EQ(taken.size(), 1u) << c.what << ", mode " << mode_info(mode).name;
      EXPECT_EQ(taken[0].text, line) << c.what;
      EXPECT_EQ(taken[0].recoding, c.recoding) << c.what;
      EXPECT_EQ(taken[0].found, Found::inside) << c.what;
    }
  }
}

TEST(LineRecovery, FindsHeadersWhereALineAsItStandsHasNone) {
  std::string bold;
  for (const char c : k_header) bold += std::string{c, '\b', c};
  const std::string other = testing::header_line("OTHER", "DOC", Mode::sjis, 5);
  const struct {
    const char* what;
    std::string log;
    std::vector<std::pair<Found, std::size_t>> found;  // how and where, in order
  } k_cases[] = {
      {"as it stands", k_header + "\n", {{Found::plain, 0}}},
      {"a carriage return inside it",
       k_header.substr(0, 40) + "\r" + k_header.substr(40) + "\n",
       {{Found::plain, 0}}},
      {"behind a quote prefix", "> " + k_header + "\n", {{Found::inside, 2}}},
      {"past the first 255 characters",
       std::string(300, 'x') + k_header + "\n",
       {{Found::inside, 300}}},
      {"two on one line", k_header + " " + other + "\n", {{Found::plain, 0}, {Found::inside, 79}}},
      {"in colour after a prompt", "\x1B[1m> " + k_header + "\x1B[m\n", {{Found::inside, 6}}},
      {"in bold by overstrike", bold + "\n", {{Found::screen, 2}}},
      {"wrapped behind a chat prefix",
       "guest> " + k_header.substr(0, 65) + "\n" + k_header.substr(65) + "\n",
       {{Found::joined, 7}}},
  };
  for (const auto& c : k_cases) {
    const auto taken = read_all(c.log, RecordingTarget());
    ASSERT_EQ(taken.size(), c.found.size()) << c.what;
    for (std::size_t i = 0; i < taken.size(); ++i) {
      EXPECT_EQ(taken[i].kind, RecordKind::jis7_header) << c.what;
      EXPECT_EQ(taken[i].found, c.found[i].first) << c.what << " #" << i;
      EXPECT_EQ(taken[i].at, c.found[i].second) << c.what << " #" << i;
    }
  }
}

TEST(LineRecovery, LinesEndAtCarriageReturnsInALogWithoutLineFeeds) {
  const std::string a = testing::data_line(Mode::jis7, 1, 1);
  const std::string b = testing::data_line(Mode::jis7, 2, 1);
  const std::string log = "chat\r" + k_header + "\r" + a + "\r" + b + "\r";
  ASSERT_TRUE(is_cr_only(log));
  EXPECT_FALSE(is_cr_only(log + "\n"));
  EXPECT_FALSE(is_cr_only("no line ends at all"));
  const auto taken = read_all(log, RecordingTarget(Mode::jis7), true);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].kind, RecordKind::jis7_header);
  EXPECT_EQ(taken[1].number, 1u);
  EXPECT_EQ(taken[2].number, 2u);
  for (const Taken& t : taken) EXPECT_EQ(t.found, Found::plain);
}

TEST(LineRecovery, EveryPieceBetweenCarriageReturnsIsALine) {
  const std::string a = testing::data_line(Mode::sjis, 1, 9);
  const std::string b = testing::data_line(Mode::sjis, 2, 9);
  // Whole encoded lines between lone CRs are lines of their own; a piece
  // that is no whole line (a pager's prompt overwritten) stays on its line.
  const auto taken = read_all(a + "\r" + b + "\r\n", RecordingTarget(Mode::sjis));
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0], data_found(a, 1, Found::plain, 0));
  EXPECT_EQ(taken[1], data_found(b, 2, Found::plain, a.size() + 1));
  const std::string prompt = "\x1B[7m-- More --\x1B[m\r";
  const auto after_prompt =
      read_all(prompt + a.substr(0, 40) + "\r" + a + "\r\n", RecordingTarget(Mode::sjis));
  ASSERT_EQ(after_prompt.size(), 1u);
  EXPECT_EQ(after_prompt[0], data_found(a, 1, Found::plain, prompt.size() + 41));
}

TEST(LineRecovery, FindsNothingInWhatHoldsNoRecord) {
  std::string stripped = testing::data_line(Mode::jis8, 5, 3);
  for (char& c : stripped) c = static_cast<char>(c & 0x7F);
  const std::string line = testing::data_line(Mode::jis7, 4, 2);
  std::string damaged = line;
  damaged[30] = damaged[30] == 'a' ? 'b' : 'a';
  const struct {
    const char* what;
    std::string log;
    Mode mode;
  } k_cases[] = {
      {"chat", "hello all\r\n!not a header\r\n> quoted text\r\n", Mode::jis7},
      {"a jis8 line with its 8th bits stripped", stripped + "\n", Mode::jis8},
      {"a damaged line behind a prefix", "> " + damaged + "\n", Mode::jis7},
      {"a line cut short", line.substr(0, 70) + "\n", Mode::jis7},
      {"a line of one mode read in another", line + "\n", Mode::sjis},
      {"control bytes only", "\x1B[0m\x1B[K\r\n\x07\n", Mode::jis7},
  };
  for (const auto& c : k_cases) {
    EXPECT_TRUE(read_all(c.log, RecordingTarget(c.mode, true)).empty()) << c.what;
  }
}

TEST(LineRecovery, AJoinTakesTheNextLineAcrossAnEmptyOne) {
  const std::string line = testing::data_line(Mode::nonkana, 9, 4);
  const std::string log = line.substr(0, 60) + "\r\n\r\n" + line.substr(60) + "\r\n";
  const auto taken = read_all(log, RecordingTarget(Mode::nonkana));
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0], data_found(line, 9, Found::joined, 0));
}

TEST(LineRecovery, AVeryLongLineIsSearchedWholeInWindows) {
  // Records across the places where windows meet, far into one line.
  const std::string line = testing::data_line(Mode::jis7, 11, 7);
  std::string log;
  std::vector<std::size_t> at;
  for (std::size_t gap : {100u, 16000u, 300u, 16200u, 40000u}) {
    log += std::string(gap, ' ');
    at.push_back(log.size());
    log += line;
  }
  log += "\n";
  const auto taken = read_all(log, RecordingTarget(Mode::jis7));
  ASSERT_EQ(taken.size(), at.size());
  for (std::size_t i = 0; i < at.size(); ++i) EXPECT_EQ(taken[i].at, at[i]);
}

TEST(LineRecovery, TheDecodersFastPathReadsAsEveryLineReadWhole) {
  std::size_t found = 0;
  for (unsigned seed = 1; seed <= 120; ++seed) {
    const Mode mode = k_modes[seed % 4];
    testing::LogMaker maker(seed, seed % 3, mode);
    const std::string log = maker.make(300);
    const bool cr_only = is_cr_only(log);
    const auto expected = read_all(log, RecordingTarget(mode, true), cr_only);
    ASSERT_EQ(testing::read_fast(log, RecordingTarget(mode, true), cr_only), expected)
        << "seed " << seed;
    found += expected.size();
  }
  EXPECT_GT(found, 5000u);
}

}  // namespace
}  // namespace ish::lines
