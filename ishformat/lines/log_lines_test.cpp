#include "ishformat/lines/log_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ishformat/lines/line_recovery.h"
#include "ishformat/lines/testing/records.h"

namespace ish::lines {
namespace {

// The lines as the rules say, a byte at a time: cut at LF, drop every byte
// below 0x20 and 0x7F, skip lines left empty, keep the first k_kept_bytes.
std::vector<std::string> plain_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  const auto done = [&] {
    if (!current.empty()) lines.push_back(current.substr(0, LogLines::k_kept_bytes));
    current.clear();
  };
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      done();
    } else if (c >= 0x20 && c != 0x7F) {
      current += ch;
    }
  }
  done();
  return lines;
}

std::vector<std::string> cut(const std::string& text, bool cr_only = false) {
  LogLines lines(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                 cr_only);
  std::vector<std::string> out;
  std::string_view line;
  while (lines.next(line)) out.emplace_back(line);
  return out;
}

TEST(LogLines, AgreeWithAPlainCutOnMixedText) {
  std::mt19937 gen(41);
  // Control bytes, both line ends, the edges of the dropped range, text.
  const std::string k_bytes = std::string("\n\r\t\x1A\x1B\x1F\x20\x7E\x7F\x80\xFF", 11) + "ab!#";
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int lines = static_cast<int>(gen() % 6);
    for (int l = 0; l < lines; ++l) {
      // Lengths around the 16-byte steps of the scan and the kept length.
      const std::size_t length = gen() % 3 ? gen() % 100 : 70 + gen() % 30;
      for (std::size_t k = 0; k < length; ++k) {
        text += gen() % 8 ? static_cast<char>('!' + gen() % 90) : k_bytes[gen() % k_bytes.size()];
      }
      text += gen() % 2 ? "\r\n" : "\n";
    }
    if (gen() % 4 == 0 && !text.empty()) text.pop_back();  // no line end at the end
    ASSERT_EQ(cut(text), plain_lines(text)) << "text " << i;
  }
}

TEST(LogLines, EndsOfEveryKind) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } k_cases[] = {
      {"", {}},
      {"\n\r\n\r\r\n", {}},
      {"abc", {"abc"}},
      {"abc\r", {"abc"}},
      {"a\rb\r\n", {"ab"}},
      {"a\r\rb\n", {"ab"}},
      {"\r\nx\n", {"x"}},
      {std::string(200, 'y') + "\r\nz", {std::string(80, 'y'), "z"}},
      {std::string(79, 'y') + "\t" + std::string(5, 'w') + "\n", {std::string(79, 'y') + "w"}},
  };
  for (const auto& c : k_cases) EXPECT_EQ(cut(c.text), c.lines) << c.text;
}

TEST(LogLines, AtCarriageReturnsInALogWithoutLineFeeds) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } k_cases[] = {
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"\r\r\x1B"
       "x\r",
       {"x"}},
      {std::string(90, 'y') + "\r\tz", {std::string(80, 'y'), "z"}},
  };
  for (const auto& c : k_cases) EXPECT_EQ(cut(c.text, true), c.lines) << c.text;
}

// An encoder's text saved with CR line ends and pasted into a log of CR LF
// lines: every lone CR beside a whole encoded line ends a line, from
// whichever line start the cutting begins, as line_at() cuts it too.
TEST(LogLines, EndAtALoneCarriageReturnBesideAWholeEncodedLine) {
  const std::string header = testing::header_line("FILE", "BIN", Mode::sjis, 140);
  const std::string a = testing::data_line(Mode::sjis, 1, 3);
  const std::string b = testing::data_line(Mode::nonkana, 2, 3);
  const std::string title = "<<< FILE.BIN for ISH >>>";
  const std::string text =
      "chat\r\n" + title + "\r" + header + "\r" + a + "\r" + b + "\rchat after\r\nend\n";
  const std::vector<std::string> expected = {"chat", title, header, a, b, "chat after", "end"};
  EXPECT_EQ(cut(text), expected);
  const std::span bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  const LogText log{text, false};
  std::vector<std::size_t> starts;
  LogLines lines(bytes);
  std::string_view line;
  while (lines.next(line)) {
    const LineSpan span = lines.span();
    EXPECT_EQ(line_at(log, span.begin).end, span.end);
    EXPECT_EQ(line_at(log, span.begin).next, span.next);
    starts.push_back(span.begin);
  }
  // Begun at any line start, the cutting goes on the same way.
  for (std::size_t i = 0; i < starts.size(); ++i) {
    LogLines from(bytes, starts[i], text.size());
    std::vector<std::string> rest;
    while (from.next(line)) rest.emplace_back(line);
    EXPECT_EQ(rest,
              std::vector<std::string>(expected.begin() + static_cast<long>(i), expected.end()))
        << i;
  }
  // A piece of a line's length that is no encoded line, or a line with a
  // character changed, leaves its CR inside the line.
  std::string changed = a;
  changed[30] = changed[30] == 'A' ? 'B' : 'A';
  for (const std::string& piece : {std::string(78, 'x'), std::string(79, 'y'), changed}) {
    const std::string prompted = piece + "\r-- More --\r\n";
    EXPECT_EQ(cut(prompted), std::vector<std::string>{(piece + "-- More --").substr(0, 80)})
        << piece;
    EXPECT_EQ(line_at({prompted, false}, 0).next, prompted.size()) << piece;
  }
}

TEST(LogLines, TellWhereEachLineLies) {
  for (const bool cr_only : {false, true}) {
    const std::string text =
        "ab\r\n\x1B"
        "cd\nef";
    LogLines lines(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                   cr_only);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::string_view line;
    while (lines.next(line)) {
      const LineSpan span = lines.span();
      EXPECT_EQ(span.next, lines.position());
      spans.emplace_back(span.begin, span.end);
    }
    // Each line's raw bytes run up to its line end (a CR before an LF is
    // part of the line where lines end at LF).
    const std::vector<std::pair<std::size_t, std::size_t>> expected =
        cr_only ? std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {4, 7}, {8, 10}}
                : std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {4, 7}, {8, 10}};
    EXPECT_EQ(spans, expected) << cr_only;
  }
}

}  // namespace
}  // namespace ish::lines
