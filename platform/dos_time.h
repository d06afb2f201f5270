#pragma once
// The MS-DOS packed local date and time that ISH and LZH headers store
// (bits 0-4 seconds/2, 5-10 minute, 11-15 hour, 16-20 day, 21-24 month,
// 25-31 year since 1980): the one conversion of both formats.

#include <cstdint>
#include <ctime>
#include <optional>

namespace platform {

// The packed form of a broken-down local time; none before 1980 or after
// 2107, which the field cannot hold.
std::optional<std::uint32_t> pack_dos_time(const std::tm& local);
// The broken-down local time of a packed value (tm_isdst -1: the zone's
// rule decides); none when a field is out of range (a day 0, a month 0 or
// past 12, an hour past 23, a minute past 59, 60 or 62 seconds), which no
// DOS clock writes.
std::optional<std::tm> unpack_dos_time(std::uint32_t packed);

}  // namespace platform
