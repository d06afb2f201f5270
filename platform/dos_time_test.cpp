#include "platform/dos_time.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DosTime, PackAndUnpack) {
  std::tm t{};
  t.tm_year = 2020 - 1900;
  t.tm_mon = 9;
  t.tm_mday = 29;
  t.tm_hour = 19;
  t.tm_min = 47;
  t.tm_sec = 14;
  EXPECT_EQ(pack_dos_time(t), 0x515D9DE7u);
  const auto back = unpack_dos_time(0x515D9DE7);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->tm_year, 120);
  EXPECT_EQ(back->tm_mon, 9);
  EXPECT_EQ(back->tm_mday, 29);
  EXPECT_EQ(back->tm_hour, 19);
  EXPECT_EQ(back->tm_min, 47);
  EXPECT_EQ(back->tm_sec, 14);
  t.tm_year = 1979 - 1900;
  EXPECT_FALSE(pack_dos_time(t));
  t.tm_year = 2108 - 1900;
  EXPECT_FALSE(pack_dos_time(t));
  t.tm_year = 2107 - 1900;
  EXPECT_TRUE(pack_dos_time(t));
  EXPECT_FALSE(unpack_dos_time(0));                         // day 0, month 0
  EXPECT_FALSE(unpack_dos_time(0x515D9DE7 | 0x1F));         // 62 seconds
  EXPECT_FALSE(unpack_dos_time((13u << 21) | (1u << 16)));  // month 13
}

}  // namespace
}  // namespace platform
