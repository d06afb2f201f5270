#include "lha/member_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "lzh/testing/lzh_builder.h"
#include "tests/support/environment.h"

namespace lha {
namespace {

std::uint32_t dos(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<std::uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 |
                                    minute << 5 | second / 2);
}

TEST(DosTime, LocalTimeToUnixTimeAlsoWithinOneHourAndAcrossHours) {
  const test_support::InTimeZone utc("UTC0");
  EXPECT_EQ(dos_time_to_unix(dos(2012, 4, 17, 16, 56, 58)), 1334681818u);
  EXPECT_EQ(dos_time_to_unix(dos(2012, 4, 17, 16, 0, 0)), 1334678400u) << "same hour";
  EXPECT_EQ(dos_time_to_unix(dos(2012, 4, 17, 17, 59, 58)), 1334685598u) << "next hour";
  EXPECT_EQ(dos_time_to_unix(dos(1980, 1, 1, 0, 0, 0)), 315532800u);
  EXPECT_EQ(dos_time_to_unix(0), 0u) << "day 0 names no time";
  EXPECT_EQ(dos_time_to_unix(dos(2000, 13, 1, 0, 0, 0)), 0u) << "month 13";
  // Fields that no DOS clock writes name no time, in an hour met before
  // too: they are not carried over into the next minute, hour or day.
  EXPECT_EQ(dos_time_to_unix(dos(2012, 4, 17, 24, 0, 0)), 0u) << "hour 24";
  EXPECT_EQ(dos_time_to_unix(dos(2012, 4, 17, 16, 60, 0)), 0u) << "minute 60";
  EXPECT_EQ(dos_time_to_unix(dos(2012, 4, 17, 16, 0, 0) | 0x1F), 0u) << "62 seconds";
}

TEST(MemberData, WhereThePackedDataLiesAtEveryLevel) {
  using lzh_build::Member;
  const std::string data = "packed bytes";
  const Member members[] = {
      {.level = 0, .name = "A.TXT", .data = data, .level0_extra = "U\x01"},
      {.level = 1,
       .name = "b.txt",
       .data = data,
       .extensions = {{0x54, "\x10\x20\x30\x40"}, {0x02, "d\xFF"}}},
      {.level = 2, .name = "c.txt", .data = data, .extensions = {{0x00, "cc"}}, .os_id = 'm'},
      {.level = 3, .name = "d.txt", .data = data, .os_id = '2'},
  };
  const unsigned char os_ids[] = {'U', 'U', 'm', '2'};
  const std::uint32_t mtimes[] = {0, 0x40302010u, 0x4E2A0000u, 0x4E2A0000u};
  for (std::size_t i = 0; i < std::size(members); ++i) {
    const std::string archive = lzh_build::archive({members[i]});
    lzh::SpanArchiveBytes bytes(
        {reinterpret_cast<const unsigned char*>(archive.data()), archive.size()});
    lzh::LzhMemberWalk walk(bytes);
    lzh::LzhMember member;
    ASSERT_EQ(walk.next(member), lzh::LzhStep::member) << i;
    const auto got = read_member_data(bytes, member);
    ASSERT_TRUE(got) << i;
    EXPECT_EQ(archive.substr(got->offset, got->size), data) << i;
    EXPECT_EQ(got->length, data.size()) << i;
    EXPECT_EQ(got->crc, lzh_build::crc16(data)) << i;
    EXPECT_EQ(got->os_id, os_ids[i]) << i;
    if (mtimes[i] != 0) {
      EXPECT_EQ(got->mtime, mtimes[i]) << i;
    }
  }
}

TEST(MemberData, ALevelOneExtendedHeaderPastThePackedSizeIsRefused) {
  std::string archive = lzh_build::archive(
      {{.level = 1, .name = "b.txt", .data = "x", .extensions = {{0x02, "d\xFF"}}}});
  lzh::SpanArchiveBytes bytes(
      {reinterpret_cast<const unsigned char*>(archive.data()), archive.size()});
  lzh::LzhMemberWalk walk(bytes);
  lzh::LzhMember member;
  ASSERT_EQ(walk.next(member), lzh::LzhStep::member);
  member.packed_size = 3;  // less than the extended header
  EXPECT_FALSE(read_member_data(bytes, member));
}

}  // namespace
}  // namespace lha
