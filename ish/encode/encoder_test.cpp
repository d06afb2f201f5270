#include "ish/encode/encoder.h"

#include <gtest/gtest.h>

#include "ishformat/codec/jis7.h"
#include "ishformat/file_header.h"
#include "ishformat/testing/test_data.h"

namespace ish {
namespace {

using testing::bytes_of;
using testing::sample;
using testing::split_lines;

constexpr std::uint32_t k_sample_date = 0x515D9DE7;  // 2020-10-29 19:47:14
constexpr std::int32_t k_jst = -32400;

EncodeSettings sample_settings(Mode mode, const std::string& name, unsigned char os,
                               std::uint32_t date, std::int32_t tz) {
  EncodeSettings s;
  s.mode = mode;
  s.display_name = name;
  s.short_name = short_name_for(name);
  s.os = os;
  s.stamp = {static_cast<unsigned char>(k_flag_time | k_flag_zone), date, tz};
  return s;
}

std::string encode(const std::string& data, const EncodeSettings& settings) {
  StringSink out;
  encode_file(bytes_of(data), settings, out);
  return out.text();
}

// The text from line `first` (1-based) on.
std::string from_line(const std::string& text, std::size_t first) {
  std::size_t at = 0;
  for (std::size_t line = 1; line < first; ++line) at = text.find('\n', at) + 1;
  return text.substr(at);
}

TEST(Encoder, ReproducesEncoderASamplesFromLineTwo) {
  struct Case {
    const char* sample;
    Mode mode;
    const char* title;
  };
  const Case cases[] = {
      {"test-a-jis7.ish", Mode::jis7,
       "<<< test.txt for UNIX ( use jis7 ish ) [ 8 lines ] Ver1.00 >>>"},
      {"test-a-sjis.ish", Mode::sjis,
       "<<< test.txt for UNIX ( use shift_jis ish ) [ 8 lines ] Ver1.00 >>>"},
      {"test-a-nonkana.ish", Mode::nonkana,
       "<<< test.txt for UNIX ( use non-kana ish ) [ 8 lines ] Ver1.00 >>>"},
  };
  for (const auto& c : cases) {
    const std::string text =
        encode(sample("test.txt"), sample_settings(c.mode, "test.txt", 0x30, k_sample_date, k_jst));
    EXPECT_EQ(from_line(text, 2), from_line(sample(c.sample), 2)) << c.sample;
    EXPECT_EQ(split_lines(text)[0], c.title) << c.sample;
  }
}

TEST(Encoder, Jis8WritesBangHeadersAndReproducesTheRestOfTheSample) {
  const std::string text = encode(
      sample("test.txt"), sample_settings(Mode::jis8, "test.txt", 0x30, k_sample_date, k_jst));
  EXPECT_EQ(from_line(text, 5), from_line(sample("test-a-jis8.ish"), 5));
  const auto lines = split_lines(text);
  const std::string bang =
      "!!!0!!9Q!4\"P\"Hm4I6Kz!C$oua<0!)\"arvZRSqCE}a!\"!!!!!!!!!!!!!!!!!!!!!!!!!!!!!![;C-";
  for (std::size_t i = 1; i <= 3; ++i) EXPECT_EQ(lines[i], bang) << "line " << i + 1;
  EXPECT_EQ(lines[0], "<<< test.txt for UNIX ( use jis8 ish ) [ 8 lines ] Ver1.00 >>>");
}

TEST(Encoder, ReproducesTheRealSampleWholeWithoutVersionText) {
  EncodeSettings s = sample_settings(Mode::jis7, "test.txt", 0x41, k_sample_date, k_jst);
  s.version_text.clear();
  EXPECT_EQ(encode(sample("real-sample-jis7.txt"), s), sample("real-sample-jis7.ish"));
}

TEST(Encoder, ReproducesTheRandomSampleWithItsProgressLines) {
  const std::uint32_t date =
      (15u << 25) | (3u << 21) | (4u << 16) | (5u << 11) | (6u << 5) | 4u;  // 1995-03-04 05:06:08
  const std::string text =
      encode(sample("rand5000.bin"), sample_settings(Mode::jis7, "rand5000.bin", 0x00, date, 0));
  EXPECT_EQ(from_line(text, 2), from_line(sample("rand5000-a-jis7.ish"), 2));
  EXPECT_EQ(split_lines(text)[0],
            "<<< rand5000.bin for MS-DOS or Human68K ( use jis7 ish ) [ 94 lines ] Ver1.00 >>>");
}

TEST(Encoder, LineCounts) {
  struct Case {
    Mode mode;
    std::uint64_t size;
    std::uint64_t announced;
  };
  const Case cases[] = {{Mode::jis7, 52, 8}, {Mode::jis7, 5000, 94}, {Mode::jis7, 0, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(announced_lines(c.mode, c.size, false), c.announced) << c.size;
  }
  // What is written matches what written_lines says, for sizes that put the
  // last line on and around the progress interval.
  for (const Mode mode : {Mode::jis7, Mode::sjis}) {
    for (std::uint64_t size = 0; size < 20000; size += 97) {
      const std::string text =
          encode(std::string(size, 'x'), sample_settings(mode, "x", 0x30, k_sample_date, 0));
      const auto lines = split_lines(text);
      ASSERT_EQ(lines.size(), written_lines(mode, size, false)) << size;
      ASSERT_EQ(lines.back().substr(0, 6), "--- x ") << size;
      for (std::size_t n = 50; n <= lines.size(); n += 50) {
        ASSERT_EQ(lines[n - 1].substr(0, 6), "--- x ") << "line " << n << " of " << size;
      }
    }
  }
}

TEST(Encoder, TimeThatCannotBeStoredLeavesTheStampOut) {
  EncodeSettings s = sample_settings(Mode::jis7, "a.b", 0x30, 0, 0);
  s.stamp = {};
  const auto lines = split_lines(encode("abc", s));
  Jis7Record record;
  ASSERT_TRUE(decode_jis7(lines[1], record));
  const auto header = parse_header_record(record);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->flag, 0);
  EXPECT_EQ(header->date, 0u);
  EXPECT_EQ(header->tz, 0);
}

}  // namespace
}  // namespace ish

namespace ish {
namespace {

// A file large enough to be written by several threads: its lines are
// numbered as one text, with the progress lines exactly where they belong.
TEST(Encoder, LargeFilesKeepTheLineNumbering) {
  const std::string data = testing::random_bytes(2 * 1024 * 1024 + 333, 17);
  for (const Mode mode : {Mode::jis7, Mode::nonkana}) {
    const std::string text = encode(data, sample_settings(mode, "big.bin", 0x30, k_sample_date, 0));
    const auto lines = split_lines(text);
    ASSERT_EQ(lines.size(), written_lines(mode, data.size(), false));
    const std::string announced = std::to_string(announced_lines(mode, data.size(), false));
    for (std::size_t n = 1; n <= lines.size(); ++n) {
      const bool progress = n % 50 == 0 || n == lines.size();
      const std::string expected = "--- big.bin (" + std::to_string(n) + "/" + announced + ") ---";
      if (progress) {
        ASSERT_EQ(lines[n - 1], expected) << mode_info(mode).name << " line " << n;
      } else {
        ASSERT_NE(lines[n - 1].substr(0, 4), "--- ") << mode_info(mode).name << " line " << n;
        ASSERT_EQ(lines[n - 1].size(),
                  n == 1 ? lines[0].size() : (n <= 4 ? 78 : mode_info(mode).line))
            << mode_info(mode).name << " line " << n;
      }
    }
  }
}

}  // namespace
}  // namespace ish
