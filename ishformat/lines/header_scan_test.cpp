#include "ishformat/lines/header_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis7.h"
#include "ishformat/file_header.h"
#include "ishformat/lines/testing/log_maker.h"
#include "ishformat/lines/testing/records.h"
#include "ishformat/lines/testing/scan_feeding.h"

namespace ish::lines {
namespace {

struct Header {
  std::string line;
  Found found;
  bool operator==(const Header&) const = default;
};

class Collected final : public HeaderLines {
 public:
  void header_line(std::string_view line, Found found) override {
    headers.push_back({std::string(line), found});
  }
  std::vector<Header> headers;
};

// The scan fed `text` in reads of `step` bytes.
std::vector<Header> scanned(std::string_view text, std::size_t step, bool every_line = false) {
  Collected out;
  HeaderScan scan(out);
  if (every_line) scan.read_every_line();
  testing::feed_scan(scan, text, step);
  return out.headers;
}

// What read_line() gives for every line of the whole text, checked as the
// scan checks.
class Whole final : public RecordTarget {
 public:
  std::optional<Mode> data_mode() const override { return std::nullopt; }
  bool wants_jis8_headers() const override { return true; }
  bool check(RecordKind kind, std::string_view text, unsigned char* store) override {
    if (kind == RecordKind::data || !parse_header_line(text)) return false;
    store[0] = static_cast<unsigned char>(text.size());
    std::memcpy(store + 1, text.data(), text.size());
    return true;
  }
  void take(const Match& match, const unsigned char* store) override {
    headers.push_back(
        {std::string(reinterpret_cast<const char*>(store + 1), store[0]), match.found});
  }
  std::vector<Header> headers;
};

std::vector<Header> read_whole(std::string_view bytes) {
  const LogText text{bytes, is_cr_only(bytes)};
  Whole target;
  for (std::size_t at = 0; at < bytes.size();) {
    const LineSpan line = line_at(text, at);
    read_line(text, line, target);
    at = line.next;
  }
  return target.headers;
}

TEST(HeaderScan, FastTestsAgreeWithReadingEveryLine) {
  std::size_t found_by[4] = {};
  for (unsigned seed = 1; seed <= 240; ++seed) {
    // Chat with a few ISH lines, and ISH text with a little chat, so that
    // both ways of passing over lines are taken.
    testing::LogMaker maker(seed, seed % 2 ? 2 : 8);
    const std::string log = maker.make(200 + seed % 7 * 300);
    const auto expected = scanned(log, log.size() + 1, true);
    ASSERT_EQ(expected, read_whole(log)) << "seed " << seed << ": reading in pieces";
    for (std::size_t step :
         {log.size() + 1, std::size_t{1} << 20, std::size_t{4099}, std::size_t{77}}) {
      ASSERT_EQ(scanned(log, step), expected) << "seed " << seed << ", reads of " << step;
    }
    for (const Header& header : expected) ++found_by[static_cast<int>(header.found)];
  }
  // The logs hold headers of every kind of damage.
  for (const std::size_t count : found_by) EXPECT_GT(count, 100u);
}

TEST(HeaderScan, FindsTheHeadersOfIshTextAndChatAlike) {
  const std::string h = testing::header_line("BIG", "DAT", Mode::jis7, 1);
  std::string ish_text;
  for (unsigned i = 0; i < 20000; ++i)
    ish_text += testing::data_line(Mode::jis7, 1 + i % 60, i) + "\r\n";
  const std::string log = ish_text + "> " + h + "\r\n" + ish_text + h + "\r\n" + ish_text +
                          h.substr(0, 72) + "\r\n" + h.substr(72) + "\r\n";
  const std::vector<Header> expected = {{h, Found::inside}, {h, Found::plain}, {h, Found::joined}};
  EXPECT_EQ(scanned(log, HeaderScan::k_buffer), expected);
  EXPECT_EQ(scanned(log, 5000), expected);
}

TEST(HeaderScan, ReadsALineLongerThanItsBufferInParts) {
  const std::string h = testing::header_line("LONG", "TXT", Mode::jis7, 1);
  std::string log(HeaderScan::k_buffer - 40, 'x');
  log += h + std::string(3 * HeaderScan::k_buffer, 'y') + h + "\n" + h + "\n";
  const auto found = scanned(log, 65536);
  // The header across the first cut is found in the part after it (and
  // perhaps in the one before, as a repeat).
  ASSERT_GE(found.size(), 3u);
  for (const Header& header : found) EXPECT_EQ(header.line, h);
  EXPECT_EQ(found, scanned(log, 65536, true));
}

TEST(HeaderScan, EmptyAndTinyTexts) {
  EXPECT_TRUE(scanned("", 10).empty());
  EXPECT_TRUE(scanned("\r", 10).empty());
  EXPECT_TRUE(scanned("!", 10).empty());
  const std::string h = testing::header_line("A", "B", Mode::jis7, 1);
  EXPECT_EQ(scanned(h, 10), (std::vector<Header>{{h, Found::plain}}));
}

}  // namespace
}  // namespace ish::lines
