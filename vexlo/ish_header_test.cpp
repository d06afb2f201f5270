#include "vexlo/ish_header.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ishformat/lines/testing/records.h"
#include "vexlo/testing/ish_lines.h"

namespace vexlo {
namespace {

using testing::ish_header_line;
using testing::ish_header_record;
using testing::ish_line;

TEST(IshHeaderLine, DecodesOnlyTheFirst78Characters) {
  IshHeaderDecoder decoder;
  const std::string line = ish_header_line("test", "txt");
  ASSERT_EQ(line.size(), 78u);
  EXPECT_EQ(decoder.decode_ish_header_line(line + "\n"), std::optional<std::string>("test.txt"));
  IshHeaderDecoder longer;
  EXPECT_EQ(longer.decode_ish_header_line(line + "  anything after it \x81\x40\n"),
            std::optional<std::string>("test.txt"));
  IshHeaderDecoder shorter;
  EXPECT_EQ(shorter.decode_ish_header_line(line.substr(0, 77) + "\n"), std::nullopt);
}

TEST(IshHeaderLine, RejectsBytesOutsideTheAlphabet) {
  const std::string line = ish_header_line("test", "txt");
  for (const char bad : {' ', '#', '.', '`', '\x7F', '\x80', '\xA5', '\0', '\t'}) {
    for (const std::size_t at : {1u, 10u, 77u}) {
      std::string damaged = line;
      damaged[at] = bad;
      IshHeaderDecoder decoder;
      EXPECT_EQ(decoder.decode_ish_header_line(damaged), std::nullopt)
          << "byte " << int(static_cast<unsigned char>(bad)) << " at " << at;
    }
  }
}

TEST(IshHeaderLine, RejectsABadCheckWordAndLeavesNoTrace) {
  IshHeaderDecoder decoder;
  auto record = ish_header_record("test", "txt");
  testing::seal_ish_record(record);
  record[62] ^= 1;
  EXPECT_EQ(decoder.decode_ish_header_line(ish_line(record, false)), std::nullopt);
  EXPECT_FALSE(decoder.last_ish_header());
}

TEST(IshHeaderLine, KindZeroAndOnePass) {
  for (unsigned char kind : {0, 1, 2, 255}) {
    IshHeaderDecoder decoder;
    const bool accepted =
        decoder.decode_ish_header_line(ish_line(ish_header_record("a", "b", kind))).has_value();
    EXPECT_EQ(accepted, kind <= 1) << "kind " << int(kind);
  }
}

TEST(IshHeaderLine, RecordsTheFormatRefusesAreNotListed) {
  const struct {
    const char* what;
    std::size_t at;
    unsigned char value;
  } cases[] = {
      {"byte 0 set", 0, 1},
      {"unknown mode", 11, 99},
      {"record length not the mode's", 6, 62},
      {"a volume without its volume size", 1, 1},
  };
  for (const auto& c : cases) {
    auto record = ish_header_record("a", "b");
    record[c.at] = c.value;
    IshHeaderDecoder decoder;
    EXPECT_EQ(decoder.decode_ish_header_line(ish_line(record)), std::nullopt) << c.what;
  }
}

// A file posted again anywhere in the log is the one file ish restores
// from all its copies: listed once, where it came first.
TEST(IshHeaderLine, RepeatsOfAnyAcceptedHeaderAreRefused) {
  IshHeaderDecoder decoder;
  const std::string a = ish_header_line("a", "txt");
  const std::string b = ish_header_line("b", "txt");
  EXPECT_TRUE(decoder.decode_ish_header_line(a));
  EXPECT_FALSE(decoder.decode_ish_header_line(a));
  EXPECT_FALSE(decoder.decode_ish_header_line("!! not a header\n"));
  EXPECT_FALSE(decoder.decode_ish_header_line(a))
      << "a rejected line does not reset the repeat test";
  EXPECT_TRUE(decoder.decode_ish_header_line(b));
  EXPECT_FALSE(decoder.decode_ish_header_line(a)) << "a repost after another file";
  EXPECT_FALSE(decoder.decode_ish_header_line(b));
  EXPECT_EQ(decoder.last_ish_header()->header.base[0], 'b') << "a repeat leaves no trace";
}

// A jis8 file whose header copies are "#" lines, as ish reads them.
TEST(IshHeaderLine, TheJis8HeaderLineIsAHeaderLine) {
  const std::string bang = ish_header_line("test", "txt");
  const std::string hash = ish::lines::testing::jis8_header_line(bang);
  ASSERT_EQ(hash.size(), 79u);
  ASSERT_EQ(hash[0], '#');
  IshHeaderDecoder decoder;
  EXPECT_EQ(decoder.decode_ish_header_line(hash), std::optional<std::string>("test.txt"));
  EXPECT_EQ(decoder.decode_ish_header_line(hash), std::nullopt) << "its copies";
  std::string damaged = hash;
  damaged[40] = damaged[40] == 'A' ? 'B' : 'A';
  EXPECT_EQ(IshHeaderDecoder().decode_ish_header_line(damaged), std::nullopt);
}

TEST(IshHeaderLine, AllZeroRecordIsARepeatOfTheStart) {
  IshHeaderDecoder decoder;
  EXPECT_EQ(decoder.decode_ish_header_line(std::string(78, '!')), std::nullopt);
}

TEST(IshHeaderLine, ValuesAboveTheFieldWidthsAreReduced) {
  // "~" is value 90: 26 as a 6-bit number, and a "~~" pair is 8280 mod 8192 = 88.
  ish::Jis7Record record;
  ASSERT_TRUE(ish::decode_jis7("~!!!~~" + std::string(72, '!'), record));
  EXPECT_EQ(record[0], 26);
  EXPECT_EQ(record[3], 88);
  EXPECT_EQ(record[4], 0);
}

TEST(IshHeaderLine, RealSampleGivesItsFileOnce) {
  std::ifstream in(std::string(VEXLO_TEST_DATA) + "/ish/real-sample-jis7.ish", std::ios::binary);
  ASSERT_TRUE(in);
  IshHeaderDecoder decoder;
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '!') {
      if (auto name = decoder.decode_ish_header_line(line + "\n")) names.push_back(*name);
    }
  }
  EXPECT_EQ(names, std::vector<std::string>{"test.txt"});
}

}  // namespace
}  // namespace vexlo
