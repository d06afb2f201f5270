#include "lha/crc16.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lha/testing/lzh_builder.h"

namespace vexlo::lha {
namespace {

std::uint16_t crc_of(const std::string& text) {
  Crc16 crc;
  crc.update({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
  return crc.value();
}

TEST(Crc16Test, MatchesTheArchiveCrc) {
  EXPECT_EQ(crc_of(""), 0x0000);
  EXPECT_EQ(crc_of("123456789"), 0xBB3D);  // the check value of this CRC
  std::mt19937 random(7);
  std::string bytes(5000, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  EXPECT_EQ(crc_of(bytes), lzh_build::crc16(bytes)) << "table and bitwise forms agree";
}

TEST(Crc16Test, UpdatesInPiecesLikeInOne) {
  const std::string text = "the quick brown fox jumps over the lazy dog";
  Crc16 pieces;
  for (std::size_t at = 0; at < text.size(); at += 7) {
    const std::string piece = text.substr(at, 7);
    pieces.update({reinterpret_cast<const unsigned char*>(piece.data()), piece.size()});
  }
  EXPECT_EQ(pieces.value(), crc_of(text));
}

}  // namespace
}  // namespace vexlo::lha
