#include "ishformat/file_header.h"

#include <gtest/gtest.h>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis8.h"
#include "ishformat/testing/test_data.h"

namespace ish {
using namespace std::string_literals;

namespace {

FileHeader named(const std::string& base, const std::string& extension) {
  FileHeader h;
  std::copy(base.begin(), base.end(), h.base.begin());
  std::copy(extension.begin(), extension.end(), h.extension.begin());
  return h;
}

TEST(FileHeader, NamesAreCutAtTheFirstSpaceAndKeepTheDot) {
  const struct {
    std::string base;
    std::string extension;
    std::string name;
  } cases[] = {
      {"test    ", "txt", "test.txt"},
      {"README  ", "   ", "README."},
      {"ABCDEFGH", "LZH", "ABCDEFGH.LZH"},
      {"a b     ", "c d", "a.c"},
      {"        ", "txt", ".txt"},
      {"te\0t    "s, "txt", "te"},
      {"test    ", "t\0x"s, "test.t"},
      {"\x95\x5C\x82\xA0    ", "txt", "\x95\x5C\x82\xA0.txt"},
      {"MiXeD   ", "Ext", "MiXeD.Ext"},
      // A zero byte ends the name wherever it stands, and nothing of the
      // base name shows through a short extension.
      {"A BCDEFG", "T\0\0"s, "A.T"},
      {"A BCDEFG", "\0\0\0"s, "A."},
      {"AB CDEFG", "TX\0"s, "AB.TX"},
      {"A BCDEFG", "\0 X"s, "A."},
      {"AB \0CDEF"s, "TXT", "AB.TXT"},
      {"ABC\0\0\0\0\0"s, "TXT", "ABC"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(header_file_name(named(c.base, c.extension)), c.name) << c.base;
}

TEST(FileHeader, BuiltRecordsParseBackInEveryMode) {
  for (const Mode mode : {Mode::jis7, Mode::jis8, Mode::sjis, Mode::nonkana}) {
    FileHeader h = named("data    ", "bin");
    h.mode = mode;
    h.size = 123456;
    h.os = 0x30;
    h.flag = 0x1F;
    h.date = 0x515D9DE7;
    h.tz = -32400;
    h.volume = 2;
    h.volume_size = 10798;
    h.whole_crc16 = 0xBEEF;
    h.whole_crc32 = 0xCAFEF00D;
    h.volume_crc16 = 0x1234;
    const auto record = build_header_record(h);
    EXPECT_TRUE(crc16_record_intact(record));
    const auto chars = encode_jis7(record);
    const auto line = parse_header_line(std::string_view(chars.data(), chars.size()));
    ASSERT_TRUE(line) << mode_info(mode).name;
    const FileHeader& back = line->header;
    EXPECT_EQ(back.mode, mode);
    EXPECT_EQ(back.size, 123456u);
    EXPECT_EQ(back.tz, -32400);
    EXPECT_EQ(back.volume, 2u);
    EXPECT_EQ(back.volume_size, 10798u);
    EXPECT_EQ(back.whole_crc16, 0xBEEF);
    EXPECT_EQ(back.whole_crc32, 0xCAFEF00Du);
    EXPECT_EQ(back.volume_crc16, 0x1234);
    EXPECT_EQ(back.date, 0x515D9DE7u);
  }
}

TEST(FileHeader, TheJis8RecordOfTheFormatDescription) {
  FileHeader h = named("test    ", "txt");
  h.mode = Mode::jis8;
  h.size = 52;
  h.os = 0x30;
  h.flag = 3;
  h.date = 0x515D9DE7;
  h.tz = -32400;
  const auto chars = encode_jis7(build_header_record(h));
  EXPECT_EQ(std::string(chars.data(), chars.size()),
            "!!!0!!9Q!4\"P\"Hm4I6Kz!C$oua<0!)\"arvZRSqCE}a!\"!!!!!!!!!!!!!!!!!!!!!!!!!!!!!![;C-");
}

// Rewrites byte `at` of the header of a "!" line and seals it again.
std::string edited(const std::string& line, std::size_t at, unsigned char value, bool seal = true) {
  Jis7Record record;
  EXPECT_TRUE(decode_jis7(line, record));
  record[at] = value;
  if (seal) {
    const std::uint16_t crc = crc16_stored(std::span<const unsigned char>(record.data(), 61));
    record[61] = static_cast<unsigned char>(crc >> 8);
    record[62] = static_cast<unsigned char>(crc);
  }
  const auto chars = encode_jis7(record);
  return std::string(chars.data(), chars.size());
}

TEST(FileHeader, LinesThatAreNoHeader) {
  const std::string good = testing::split_lines(testing::sample("test-a-jis7.ish"))[1];
  ASSERT_TRUE(parse_header_line(good));
  const struct {
    std::string line;
    const char* what;
  } cases[] = {
      {edited(good, 20, 'X', false), "check word does not hold"},
      {edited(good, 11, 9), "unknown mode"},
      {edited(good, 6, 69), "record length of another mode"},
      {edited(good, 0, 1), "line number 1"},
      {edited(edited(good, 1, 3), 40, 0), "volume without volume size"},
      {good.substr(0, 77), "too short"},
      {"#" + good.substr(1), "a \"#\" line that is no jis8 line"},
      {"x" + good.substr(1), "not \"!\" or \"#\""},
      {"", "empty"},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_header_line(c.line)) << c.what;
}

TEST(FileHeader, HashHeaderOfTheJis8Sample) {
  const auto lines = testing::split_lines(testing::sample("test-a-jis8.ish"));
  const auto line = parse_header_line(lines[1]);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->record_size, k_jis8_record);
  EXPECT_EQ(line->header.mode, Mode::jis8);
  EXPECT_EQ(header_file_name(line->header), "test.txt");
}

TEST(FileHeader, VolumeSizes) {
  FileHeader h;
  h.size = 10000;
  h.volume_size = 3000;
  const std::uint32_t expected[] = {0, 3000, 3000, 3000, 1000, 0};
  for (unsigned v = 1; v <= 5; ++v) {
    h.volume = v;
    EXPECT_EQ(volume_count(h), 4u);
    EXPECT_EQ(carried_size(h), expected[v]) << v;
  }
  h.size = 9000;
  h.volume = 3;
  EXPECT_EQ(volume_count(h), 3u);
  EXPECT_EQ(carried_size(h), 3000u);
  h.size = 0;
  h.volume = 1;
  EXPECT_EQ(volume_count(h), 1u);
  EXPECT_EQ(carried_size(h), 0u);
  h.volume = 0;
  h.size = 77;
  EXPECT_EQ(carried_size(h), 77u);
}

}  // namespace
}  // namespace ish
