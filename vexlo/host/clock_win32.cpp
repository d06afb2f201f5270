#include <windows.h>

#include "vexlo/host/clock.h"

namespace platform {

// The system time in 100-nanosecond steps since 1601, as whole seconds
// since 1970.
std::int64_t SystemClock::now() {
  constexpr std::int64_t k_steps_per_second = 10000000;
  constexpr std::int64_t k_seconds_1601_to_1970 = 11644473600;
  FILETIME time;
  ::GetSystemTimeAsFileTime(&time);
  const std::int64_t steps = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return steps / k_steps_per_second - k_seconds_1601_to_1970;
}

}  // namespace platform
