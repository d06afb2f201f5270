// Lines built to make a reader slow or greedy: one long escape sequence or
// string before thousands of "!", thousands of records on one line. What
// they hold is found (and found once), and the records of a long line are
// handed on as the reading goes, not held until its end. (How long the
// readings take is measured in bench/.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis7.h"
#include "ishformat/lines/header_scan.h"
#include "ishformat/lines/testing/recording_target.h"
#include "ishformat/lines/testing/records.h"
#include "ishformat/lines/testing/scan_feeding.h"

namespace ish::lines {
namespace {

using testing::read_all;
using testing::read_fast;
using testing::RecordingTarget;

const std::string k_header = testing::header_line("LONG", "TXT", Mode::jis7, 100);

class Collected final : public HeaderLines {
 public:
  void header_line(std::string_view line, Found) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

std::vector<std::string> scanned(std::string_view text) {
  Collected out;
  HeaderScan scan(out);
  testing::feed_scan(scan, text);
  return out.lines;
}

// One header after a long sequence or string and many "!" on its line: the
// plain reading finds it wherever a screen would have hidden it.
TEST(LongLines, AHeaderAfterALongSequenceAndManyBangs) {
  const std::string bangs(20000, '!');
  const struct {
    const char* what;
    std::string line;
    std::size_t at;  // where the header stands
  } cases[] = {
      {"a CSI, then the bangs", "\x1B[m" + bangs + " " + k_header, 3 + bangs.size() + 1},
      {"an unterminated OSC, then the bangs", "\x1B]0;" + bangs + " " + k_header,
       4 + bangs.size() + 1},
      {"a CSI before every bang",
       [&] {
         std::string line;
         for (int i = 0; i < 5000; ++i) line += "\x1B[!";
         return line + "m" + k_header;
       }(),
       5000 * 3 + 1},
      // Inside an OSC that holds another ESC: hidden on a screen, found as
      // the format reads the line.
      {"an OSC holding an ESC", "\x1B]0;title\x1Bx " + k_header + "\x07", 12},
  };
  for (const auto& c : cases) {
    const std::string log = "chat\n" + c.line + "\n";
    for (const Mode mode : {Mode::jis7, Mode::sjis}) {
      const auto taken = read_all(log, RecordingTarget(mode, true));
      ASSERT_EQ(taken.size(), 1u) << c.what;
      EXPECT_EQ(taken[0].at, 5 + c.at) << c.what;
      EXPECT_EQ(taken[0].text, k_header) << c.what;
      EXPECT_EQ(read_fast(log, RecordingTarget(mode, true)), taken) << c.what;
    }
    EXPECT_EQ(scanned(log), std::vector<std::string>{k_header}) << c.what;
  }
}

// Counts the records it takes and how many it had taken when it last
// accepted one.
class CountingTarget final : public RecordTarget {
 public:
  std::optional<Mode> data_mode() const override { return std::nullopt; }
  bool wants_jis8_headers() const override { return false; }
  bool check(RecordKind, std::string_view text, unsigned char* store) override {
    Jis7Record record;
    if (!decode_jis7(text, record) || !crc16_record_intact(record)) return false;
    taken_at_last_check = ats.size();
    std::memcpy(store, text.data(), text.size());
    return true;
  }
  void take(const Match& match, const unsigned char*) override { ats.push_back(match.at); }

  std::vector<std::size_t> ats;
  std::size_t taken_at_last_check = 0;
};

// Copies of a header on one line, each followed by a backspace and a
// carriage return: every copy is found once, in order, and handed on
// before the line ends.
TEST(LongLines, ManyHeadersOnOneLineAreHandedOnAsTheyCome) {
  constexpr std::size_t k_copies = 3000;
  std::string line;
  for (std::size_t i = 0; i < k_copies; ++i) line += k_header + "\b\r";
  const std::string log = "chat\n" + line + "\n";
  CountingTarget target;
  const LogText text{log, is_cr_only(log)};
  for (std::size_t at = 0; at < log.size();) {
    const LineSpan span = line_at(text, at);
    read_line(text, span, target);
    at = span.next;
  }
  ASSERT_EQ(target.ats.size(), k_copies);
  for (std::size_t i = 0; i < k_copies; ++i)
    EXPECT_EQ(target.ats[i], 5 + i * (k_header.size() + 2)) << i;
  EXPECT_GE(target.taken_at_last_check + 1, k_copies);
  EXPECT_EQ(scanned(log).size(), k_copies);
}

}  // namespace
}  // namespace ish::lines
