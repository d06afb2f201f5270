#include <ctime>

#include "vexlo/host/clock.h"

namespace platform {

std::int64_t SystemClock::now() {
  const std::time_t seconds = std::time(nullptr);
  if (seconds == static_cast<std::time_t>(-1)) return -1;
  return static_cast<std::int64_t>(seconds);
}

}  // namespace platform
