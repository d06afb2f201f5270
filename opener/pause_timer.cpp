#include "opener/pause_timer.h"

#include <limits>

namespace vexlo {

namespace {

constexpr std::int64_t k_clock_failed = -1;
constexpr std::uint64_t k_hundredths_per_second = 100;

// `latest` is exactly one second after `start` (compared so that no clock
// value can overflow the difference).
bool one_second_after(std::int64_t latest, std::int64_t start) {
  return start != std::numeric_limits<std::int64_t>::max() && latest == start + 1;
}

}  // namespace

int PauseTimer::timed_pause(std::uint16_t n) {
  if (n == 0) {
    // Counts the readings of one whole second: from just after the first
    // change of the second up to and including the reading that sees the
    // next change. A first change other than one second forward (a clock
    // that was set, or failed) leaves the count at 0.
    const std::int64_t start = m_clock.now();
    if (start == k_clock_failed) return 1;
    std::int64_t latest = m_clock.now();
    while (latest == start) latest = m_clock.now();
    std::uint32_t count = 0;
    while (one_second_after(latest, start) && count < std::numeric_limits<std::uint32_t>::max()) {
      latest = m_clock.now();
      ++count;
    }
    m_calibration = count;
    return 0;
  }

  // The readings are what takes the time: the pause reads the clock the
  // same way the calibration counted it, and does nothing else.
  const std::uint64_t target = std::uint64_t{m_calibration} * n / k_hundredths_per_second;
  for (std::uint64_t reading = 0; reading < target; ++reading) m_clock.now();
  return 0;
}

}  // namespace vexlo
