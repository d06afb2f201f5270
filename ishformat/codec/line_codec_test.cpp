#include "ishformat/codec/line_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "ishformat/codec/alphabets.h"
#include "ishformat/codec/jis7.h"
#include "ishformat/testing/test_data.h"

namespace ish {
namespace {

const Mode k_all_modes[] = {Mode::jis7, Mode::jis8, Mode::sjis, Mode::nonkana};

std::string encoded(Mode mode, const std::vector<unsigned char>& record) {
  char line[k_longest_line];
  const std::size_t n = encode_line(mode, record.data(), line);
  return std::string(line, n);
}

std::vector<unsigned char> random_record(Mode mode, std::mt19937& gen) {
  std::vector<unsigned char> record(mode_info(mode).record);
  for (auto& b : record) b = static_cast<unsigned char>(gen());
  record[0] = static_cast<unsigned char>(gen() % (mode_info(mode).record + 1));
  return record;
}

template <std::size_t N>
void expect_inverse(const std::array<unsigned char, N>& symbols,
                    const std::array<unsigned char, 256>& values, const char* name) {
  std::set<unsigned char> distinct(symbols.begin(), symbols.end());
  EXPECT_EQ(distinct.size(), N) << name;
  std::size_t mapped = 0;
  for (unsigned c = 0; c < 256; ++c) {
    if (values[c] == k_not_in_alphabet) continue;
    ++mapped;
    EXPECT_EQ(symbols[values[c]], c) << name << " byte " << c;
  }
  EXPECT_EQ(mapped, N) << name;
}

TEST(Alphabets, DecodeTablesAreExactInverses) {
  expect_inverse(k_j8_symbols, k_j8_values, "J8");
  expect_inverse(k_sj1_symbols, k_sj1_values, "SJ1");
  expect_inverse(k_sj2_symbols, k_sj2_values, "SJ2");
  expect_inverse(k_lead_symbols, k_lead_values, "LEAD");
  expect_inverse(k_nk_symbols, k_nk_values, "NK");
}

TEST(Alphabets, SpotValues) {
  EXPECT_EQ(k_j8_symbols[7], 0x3F);
  EXPECT_EQ(k_sj1_symbols[62], 0x27);
  EXPECT_EQ(k_sj1_symbols[86], 0x30);
  EXPECT_EQ(k_sj1_symbols[93], 0x9F);
  EXPECT_EQ(k_sj1_symbols[167], 0x31);
  EXPECT_EQ(k_sj1_symbols[181], 0x3F);
  EXPECT_EQ(k_sj2_symbols[164], 0xE7);
  EXPECT_EQ(k_sj2_symbols[88], 0x9A);
  EXPECT_EQ(k_nk_symbols[119], 0xE6);
  for (unsigned i = 0; i < k_sj_size; ++i) {
    const unsigned char c = k_sj1_symbols[i];
    EXPECT_EQ(is_ish_lead_byte(c), k_lead_values[c] != k_not_in_alphabet) << "SJ1 " << i;
  }
}

TEST(LineCodec, RandomRecordsRoundTripInEveryMode) {
  std::mt19937 gen(11);
  for (const Mode mode : k_all_modes) {
    const ModeInfo& info = mode_info(mode);
    for (int i = 0; i < 3000; ++i) {
      const auto record = random_record(mode, gen);
      const std::string line = encoded(mode, record);
      ASSERT_EQ(line.size(), info.line) << info.name;
      std::vector<unsigned char> back(info.record);
      ASSERT_TRUE(decode_line(mode, line, back.data())) << info.name << " record " << i;
      ASSERT_EQ(back, record) << info.name << " record " << i;
      // What follows the line does not matter.
      ASSERT_TRUE(decode_line(mode, line + "trailing junk", back.data()));
      ASSERT_EQ(back, record);
      // Short lines do not decode.
      ASSERT_FALSE(decode_line(mode, line.substr(0, info.line - 1), back.data())) << info.name;
    }
  }
}

TEST(LineCodec, ExtremeRecordsRoundTrip) {
  for (const Mode mode : k_all_modes) {
    const ModeInfo& info = mode_info(mode);
    for (const unsigned fill : {0x00u, 0xFFu, 0x80u, 0x7Fu, 0x55u}) {
      std::vector<unsigned char> record(info.record, static_cast<unsigned char>(fill));
      record[0] = static_cast<unsigned char>(info.record);
      std::vector<unsigned char> back(info.record);
      ASSERT_TRUE(decode_line(mode, encoded(mode, record), back.data()))
          << info.name << " fill " << fill;
      EXPECT_EQ(back, record) << info.name << " fill " << fill;
    }
  }
}

// Every line of sjis and non-kana mode is Shift_JIS text whose pairs are
// whole: a lead byte is always followed by a trail byte, never by the end.
TEST(LineCodec, KanjiModesNeverEndInALeadByte) {
  std::mt19937 gen(5);
  for (const Mode mode : {Mode::sjis, Mode::nonkana}) {
    for (int i = 0; i < 3000; ++i) {
      const std::string line = encoded(mode, random_record(mode, gen));
      bool after_lead = false;
      for (const char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        if (after_lead) {
          ASSERT_NE(k_sj2_values[c], k_not_in_alphabet);
          after_lead = false;
        } else {
          ASSERT_TRUE(c >= 0x21) << "control byte in line";
          after_lead = is_ish_lead_byte(c);
        }
      }
      ASSERT_FALSE(after_lead) << mode_info(mode).name << " line ends in a lead byte";
    }
  }
}

TEST(LineCodec, ForeignBytesDoNotDecode) {
  std::mt19937 gen(9);
  for (const Mode mode : k_all_modes) {
    const ModeInfo& info = mode_info(mode);
    const std::string line = encoded(mode, random_record(mode, gen));
    for (const char bad : {' ', '\x01', '\x80', '\xFF'}) {
      std::string damaged = line;
      damaged[10] = bad;
      std::vector<unsigned char> back(info.record);
      // A byte may happen to be valid in some alphabet, so only those that no
      // position accepts are certain.
      if (bad == ' ' || bad == '\x01' || bad == '\xFF') {
        EXPECT_FALSE(decode_line(mode, damaged, back.data())) << info.name << " byte " << int(bad);
      }
    }
  }
}

TEST(Jis7, HeaderLineOfTheRealSample) {
  const auto lines = testing::split_lines(testing::sample("real-sample-jis7.ish"));
  Jis7Record record;
  ASSERT_TRUE(decode_jis7(lines[1], record));
  const unsigned char start[] = {0x00, 0x00, 0x34, 0x00, 0x00, 0x00, 0x3F, 0x00,
                                 0x3E, 0x00, 0x10, 0x0D, 't',  'e',  's',  't'};
  EXPECT_TRUE(std::equal(std::begin(start), std::end(start), record.begin()));
  EXPECT_EQ(record[61], 0x49);
  EXPECT_EQ(record[62], 0x9B);
  const auto back = encode_jis7(record);
  EXPECT_EQ(std::string(back.data(), back.size()), lines[1]);
}

TEST(Jis7, OutOfRangeValuesAreReduced) {
  Jis7Record record;
  // "~" (90) among the first four gives 26; a "~~" pair gives 8280 mod 8192 = 88.
  ASSERT_TRUE(decode_jis7("~!!!~~" + std::string(72, '!'), record));
  EXPECT_EQ(record[0], 26);
  EXPECT_EQ(record[3], 88);
  EXPECT_EQ(record[4], 0);
  EXPECT_FALSE(decode_jis7(std::string(77, '!'), record));
  EXPECT_FALSE(decode_jis7(std::string(40, '!') + "#" + std::string(37, '!'), record));
}

struct LineStart {
  const char* sample;
  Mode mode;
  std::string start;
};

TEST(LineCodec, DataLinesOfTheSamplesDecodeAndStartAsDocumented) {
  const LineStart cases[] = {
      {"test-a-jis8.ish", Mode::jis8, "%v+5"},
      {"test-a-sjis.ish", Mode::sjis, "\x25\x9F\xE7\x47\xCE\x4F\xA4\x6B\x9C"},
      {"test-a-nonkana.ish", Mode::nonkana, "\"i]-_P\xE6\x9A"},
  };
  for (const auto& c : cases) {
    const auto lines = testing::split_lines(testing::sample(c.sample));
    EXPECT_EQ(lines[4].substr(0, c.start.size()), c.start) << c.sample;
    std::vector<unsigned char> record(mode_info(c.mode).record);
    ASSERT_TRUE(decode_line(c.mode, lines[4], record.data())) << c.sample;
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(std::string(record.begin() + 1, record.begin() + 7), "aaaaaa") << c.sample;
    EXPECT_EQ(encoded(c.mode, record), lines[4]) << c.sample;
  }
}

}  // namespace
}  // namespace ish
