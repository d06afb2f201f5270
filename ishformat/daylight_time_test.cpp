// The zone field of a header in daylight time. Apart from the other time
// tests because the Windows C library of the wine test runs keeps the
// daylight dates of the first zone it read, whatever TZ says later.
#include <gtest/gtest.h>

#include "ishformat/dos_time.h"
#include "tests/support/environment.h"

namespace ish {
namespace {

TEST(DosTime, DaylightTimeCountsInTheZoneField) {
  const test_support::InTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(stamp_for(1593000000).tz, -7200);  // June
  EXPECT_EQ(stamp_for(1608000000).tz, -3600);  // December
}

}  // namespace
}  // namespace ish
