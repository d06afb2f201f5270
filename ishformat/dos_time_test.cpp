#include "ishformat/dos_time.h"

#include <gtest/gtest.h>

#include "tests/support/environment.h"

namespace ish {
namespace {

using test_support::InTimeZone;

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
