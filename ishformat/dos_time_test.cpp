#include "ishformat/dos_time.h"

#include <gtest/gtest.h>

#include "tests/support/environment.h"

namespace ish {
namespace {

using test_support::InTimeZone;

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

TEST(DosTime, StampOfAModificationTime) {
  const InTimeZone japan("JST-9");
  const HeaderStamp stamp = stamp_for(1603968434);  // 2020-10-29 10:47:14 UTC
  EXPECT_EQ(stamp.flag, k_flag_time | k_flag_zone);
  EXPECT_EQ(stamp.date, 0x515D9DE7u);
  EXPECT_EQ(stamp.tz, -32400);
  const HeaderStamp old = stamp_for(100000000);  // 1973
  EXPECT_EQ(old.flag, 0);
  EXPECT_EQ(old.date, 0u);
  EXPECT_EQ(old.tz, 0);
}

TEST(DosTime, TimeOfAHeader) {
  FileHeader h;
  h.date = 0x515D9DE7;
  h.tz = -32400;
  h.flag = k_flag_time | k_flag_zone;
  EXPECT_EQ(header_time(h), 1603968434);
  h.flag = k_flag_time;
  {
    const InTimeZone utc("UTC0");
    EXPECT_EQ(header_time(h), 1603968434 + 32400);  // taken as local time
  }
  h.flag = 0;
  EXPECT_FALSE(header_time(h));
  h.flag = k_flag_time;
  h.date = 0;
  EXPECT_FALSE(header_time(h));
}

}  // namespace
}  // namespace ish
