#include "vexlo/ish_header.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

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
  EXPECT_EQ(decoder.last_ish_header(), IshHeader{});
}

TEST(IshHeaderLine, KindZeroAndOnePass) {
  for (unsigned char kind : {0, 1, 2, 255}) {
    IshHeaderDecoder decoder;
    const bool accepted =
        decoder.decode_ish_header_line(ish_line(ish_header_record("a", "b", kind))).has_value();
    EXPECT_EQ(accepted, kind <= 1) << "kind " << int(kind);
  }
}

TEST(IshHeaderLine, RepeatsOfTheLastAcceptedHeaderAreRefused) {
  IshHeaderDecoder decoder;
  const std::string a = ish_header_line("a", "txt");
  const std::string b = ish_header_line("b", "txt");
  EXPECT_TRUE(decoder.decode_ish_header_line(a));
  EXPECT_FALSE(decoder.decode_ish_header_line(a));
  EXPECT_FALSE(decoder.decode_ish_header_line("!! not a header\n"));
  EXPECT_FALSE(decoder.decode_ish_header_line(a))
      << "a rejected line does not reset the repeat test";
  EXPECT_TRUE(decoder.decode_ish_header_line(b));
  EXPECT_TRUE(decoder.decode_ish_header_line(a)) << "only the header accepted last is compared";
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

TEST(IshFileName, FormedFromBaseAndExtension) {
  struct Case {
    const char* what;
    std::string base;
    std::string extension;
    std::string name;
  } cases[] = {
      {"six letters", "ABCDEF  ", "TXT", "ABCDEF.TXT"},
      {"blank extension", "ABCDEF  ", "   ", "ABCDEF."},
      {"eight letters", "ABCDEFGH", "LZH", "ABCDEFGH.LZH"},
      {"one-letter extension", "A       ", "C  ", "A.C"},
      {"cut at the first space", "AB CD   ", "TXT", "AB.TXT"},
      {"blank base", "        ", "TXT", ".TXT"},
      {"zero byte ends the name", std::string("AB\0CD   ", 8), "TXT", "AB"},
      {"shift-jis bytes kept", "\x83\x65\x83\x58\x83\x67  ", "TXT", "\x83\x65\x83\x58\x83\x67.TXT"},
      {"case kept", "ReadMe  ", "Doc", "ReadMe.Doc"},
      // Base-name bytes after the dot's place never show through a short
      // extension: the extension's places are zero-filled after a zero byte.
      {"zero after the extension's first byte", "A BCDEFG", std::string("T\0\0", 3), "A.T"},
      {"extension of zero bytes", "A BCDEFG", std::string("\0\0\0", 3), "A."},
      {"zero in the extension's middle", "AB CDEFG", std::string("TX\0", 3), "AB.TX"},
      {"zero before a space in the extension", "A BCDEFG", std::string("\0 X", 3), "A."},
      {"zero byte after the first space of the base", std::string("AB \0CDEF", 8), "TXT", "AB.TXT"},
      {"zero-filled base, eight places", std::string("ABC\0\0\0\0\0", 8), "TXT", "ABC"},
  };
  for (const auto& c : cases) {
    IshHeader header{};
    std::copy(c.base.begin(), c.base.end(), header.begin() + 12);
    std::copy(c.extension.begin(), c.extension.end(), header.begin() + 20);
    EXPECT_EQ(ish_file_name(header), c.name) << c.what;
  }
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
