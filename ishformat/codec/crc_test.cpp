#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/crc16_shift.h"
#include "ishformat/codec/crc32.h"
#include "ishformat/testing/test_data.h"

namespace ish {
namespace {

using testing::bytes_of;

// The plain bit-by-bit definition, to hold the table-driven CRC against.
std::uint16_t crc16_by_bits(std::string_view data) {
  std::uint16_t reg = 0xFFFF;
  for (const char c : data) {
    reg ^= static_cast<std::uint16_t>(static_cast<unsigned char>(c) << 8);
    for (int i = 0; i < 8; ++i)
      reg = static_cast<std::uint16_t>((reg & 0x8000) ? ((reg << 1) ^ 0x1021) : (reg << 1));
  }
  return reg;
}

TEST(Crc16, CheckValueAndResidue) {
  EXPECT_EQ(crc16_update(k_crc16_init, bytes_of("123456789")), 0x29B1);
  EXPECT_EQ(crc16_stored(bytes_of("123456789")), 0xD64E);
  EXPECT_EQ(crc16_update(k_crc16_init, bytes_of("123456789\xD6\x4E")), k_crc16_residue);
  EXPECT_TRUE(crc16_record_intact(bytes_of("123456789\xD6\x4E")));
  EXPECT_FALSE(crc16_record_intact(bytes_of("123456789\xD6\x4F")));
}

TEST(Crc16, SampleFiles) {
  EXPECT_EQ(crc16_stored(bytes_of(testing::sample("test.txt"))), 0xE27A);
  EXPECT_EQ(crc16_stored(bytes_of(testing::sample("rand5000.bin"))), 0x78C9);
}

TEST(Crc16, EveryLengthAndSplitMatchesTheDefinition) {
  const std::string data = testing::random_bytes(100, 7);
  for (std::size_t length = 0; length <= data.size(); ++length) {
    const std::string_view part(data.data(), length);
    ASSERT_EQ(crc16_update(k_crc16_init, bytes_of(part)), crc16_by_bits(part))
        << "length " << length;
    const std::size_t half = length / 3;
    const std::uint16_t split = crc16_update(
        crc16_update(k_crc16_init, bytes_of(part.substr(0, half))), bytes_of(part.substr(half)));
    ASSERT_EQ(split, crc16_by_bits(part)) << "split at " << half << " of " << length;
  }
}

TEST(Crc32, CheckValueAndSampleFiles) {
  EXPECT_EQ(crc32_of(bytes_of("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32_of(bytes_of("")), 0u);
  EXPECT_EQ(crc32_of(bytes_of(testing::sample("test.txt"))), 0xECF8A0CEu);
  EXPECT_EQ(crc32_of(bytes_of(testing::sample("rand5000.bin"))), 0xAD769A39u);
}

TEST(Crc32, SplitFeedsGiveTheSameValue) {
  const std::string data = testing::random_bytes(77, 3);
  const std::uint32_t whole = crc32_update(k_crc32_init, bytes_of(data));
  for (std::size_t cut = 0; cut <= data.size(); ++cut) {
    const std::string_view view(data);
    ASSERT_EQ(crc32_update(crc32_update(k_crc32_init, bytes_of(view.substr(0, cut))),
                           bytes_of(view.substr(cut))),
              whole)
        << "cut " << cut;
  }
}

}  // namespace
}  // namespace ish

namespace ish {
namespace {

// Registers of two runs checked apart join into the register of the whole.
TEST(Crc16Shift, JoinsRunsCheckedApart) {
  std::vector<unsigned char> data(300);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 37 + 11);
  const std::span<const unsigned char> all(data);
  for (const std::size_t cut : {0, 1, 63, 64, 70, 150, 299, 300}) {
    for (const std::uint16_t start :
         {std::uint16_t{k_crc16_init}, std::uint16_t{0}, std::uint16_t{0x1234}}) {
      const std::uint16_t first = crc16_update(start, all.first(cut));
      const std::uint16_t rest = crc16_update(0, all.subspan(cut));
      EXPECT_EQ(Crc16Shift(data.size() - cut)(first) ^ rest, crc16_update(start, all))
          << "cut " << cut << " start " << start;
    }
  }
}

}  // namespace
}  // namespace ish
