#include "binary/byte_cursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace binary {
namespace {

TEST(ByteCursor, ReadsFieldsInOrderInTheirByteOrder) {
  const std::vector<unsigned char> bytes = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x12,
                                            0x34, 0xDE, 0xAD, 0xBE, 0xEF, 'x',  'y'};
  ByteCursor cursor(bytes);
  EXPECT_EQ(cursor.u8(), 0x01);
  EXPECT_EQ(cursor.le16(), 0x1234);
  EXPECT_EQ(cursor.le32(), 0x12345678u);
  EXPECT_EQ(cursor.be16(), 0x1234);
  EXPECT_EQ(cursor.be32(), 0xDEADBEEFu);
  const auto rest = cursor.bytes(2);
  ASSERT_TRUE(rest);
  EXPECT_EQ(std::vector<unsigned char>(rest->begin(), rest->end()),
            (std::vector<unsigned char>{'x', 'y'}));
  EXPECT_EQ(cursor.remaining(), 0u);
  EXPECT_EQ(cursor.at(1).le16(), 0x1234) << "by offset, as a layout gives it";
}

// A field cut by the end gives none and leaves the cursor where it stood,
// whatever the field and wherever the cursor stands, even past the end.
TEST(ByteCursor, NeverReadsPastTheEnd) {
  const std::vector<unsigned char> bytes = {1, 2, 3};
  const std::size_t huge = std::numeric_limits<std::size_t>::max();
  struct Case {
    const char* what;
    std::size_t at;
  } cases[] = {
      {"at the start", 0}, {"inside", 2}, {"at the end", 3}, {"past it", 7}, {"far past it", huge}};
  for (const Case& c : cases) {
    ByteCursor cursor = ByteCursor(bytes).at(c.at);
    EXPECT_FALSE(cursor.le32()) << c.what;  // three bytes hold no 32-bit field
    EXPECT_FALSE(cursor.be32()) << c.what;
    if (c.at >= 2) {
      EXPECT_FALSE(cursor.le16()) << c.what;
      EXPECT_FALSE(cursor.be16()) << c.what;
    }
    EXPECT_FALSE(cursor.bytes(huge)) << c.what;
    EXPECT_FALSE(cursor.skip(huge - 1)) << c.what;
    EXPECT_EQ(cursor.position(), c.at) << c.what;
  }
  ByteCursor cursor(bytes);
  EXPECT_TRUE(cursor.skip(3));
  EXPECT_FALSE(cursor.u8());
  EXPECT_TRUE(cursor.bytes(0)) << "nothing is there to take at the end";
  EXPECT_FALSE(ByteCursor(bytes).at(4).bytes(0)) << "past the end there is not even that";
}

}  // namespace
}  // namespace binary
