#pragma once
// The host's calendar: local time with its zone, and UTC.

#include <cstdint>
#include <ctime>
#include <optional>

namespace platform {

struct LocalTime {
  std::tm fields{};
  std::int32_t seconds_east = 0;  // of UTC, daylight time included
};

// The local broken-down time of `moment`; none when it cannot be had.
std::optional<LocalTime> local_time(std::time_t moment);

// The moment that the broken-down UTC time `utc` names.
std::optional<std::time_t> utc_moment(std::tm utc);

}  // namespace platform
