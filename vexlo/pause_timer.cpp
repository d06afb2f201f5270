#include "vexlo/pause_timer.h"

#include <limits>

#include "vexlo/host/console.h"

namespace vexlo {

namespace {

constexpr std::int64_t k_clock_failed = -1;
constexpr std::uint64_t k_hundredths_per_second = 100;

// A value that no clock reading ever has.
constexpr std::int64_t k_never_read = std::numeric_limits<std::int64_t>::min();

// `latest` is exactly one second after `start` (compared so that no clock
// value can overflow the difference).
bool one_second_after(std::int64_t latest, std::int64_t start) {
  return start != std::numeric_limits<std::int64_t>::max() && latest == start + 1;
}

static_assert((k_readings_per_look & (k_readings_per_look - 1)) == 0, "a power of two");

// The one loop that both the calibration and the pause read the clock in,
// so that a counted reading and a paused reading cost exactly the same:
// reads the clock, counting the readings, until `limit` readings are made
// or a reading's equality with `value` is no longer `equal`; every
// k_readings_per_look readings it looks at `keys`, and a Ctrl-C ends the
// loop when `stop_at_ctrl_c`. The last reading is in `latest`. Kept out of
// line so both uses run the same code.
[[gnu::noinline]] std::uint64_t read_clock(platform::Clock& clock, platform::Console* keys,
                                           bool stop_at_ctrl_c, std::int64_t value, bool equal,
                                           std::uint64_t limit, std::int64_t& latest) {
  std::uint64_t readings = 0;
  do {
    latest = clock.now();
    ++readings;
    if ((readings & (k_readings_per_look - 1)) == 0 && keys && keys->interrupt_typed() &&
        stop_at_ctrl_c) {
      break;
    }
  } while ((latest == value) == equal && readings < limit);
  return readings;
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
    std::uint64_t count = 0;
    if (one_second_after(latest, start)) {
      // A Ctrl-C seen here waits for the first key poll; the count goes on.
      count = read_clock(m_clock, m_keys, false, latest, true,
                         std::numeric_limits<std::uint32_t>::max(), latest);
    }
    m_calibration = static_cast<std::uint32_t>(count);
    return 0;
  }

  // The readings are what takes the time: the pause reads the clock the
  // same way the calibration counted it, and does nothing else.
  const std::uint64_t target = std::uint64_t{m_calibration} * n / k_hundredths_per_second;
  std::int64_t latest = 0;
  if (target > 0) read_clock(m_clock, m_keys, true, k_never_read, false, target, latest);
  return 0;
}

}  // namespace vexlo
