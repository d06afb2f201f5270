#pragma once
// The pause after a successful command: a busy loop of calendar-clock
// readings, calibrated once per run by counting the readings that fit into
// one second. A pause of 65535 lasts eleven minutes, so the keyboard is
// looked at while it runs: a Ctrl-C ends it at once (and stays for the key
// poll that follows, which ends the run); other keys stay queued.

#include <cstdint>

#include "vexlo/host/clock.h"

namespace platform {
class Console;
}  // namespace platform

namespace vexlo {

// The keyboard is looked at once every this many clock readings (a tenth
// of a millisecond or so on a fast clock, at about 1% of the time), in the
// calibration exactly as in the pause, so that a counted reading and a
// paused reading cost the same.
inline constexpr std::uint64_t k_readings_per_look = 16384;

class PauseTimer {
 public:
  // Without `keys` the pause looks at no keyboard.
  explicit PauseTimer(platform::Clock& clock, platform::Console* keys = nullptr)
      : m_clock(clock), m_keys(keys) {}

  // n = 0 calibrates (one to two seconds); n > 0 pauses n hundredths of a
  // second, or less when a Ctrl-C is typed meanwhile. Returns 1 when the
  // calibration's first reading failed, else 0.
  int timed_pause(std::uint16_t n);

  std::uint32_t pause_calibration() const { return m_calibration; }

 private:
  platform::Clock& m_clock;
  platform::Console* m_keys;
  std::uint32_t m_calibration = 1;
};

}  // namespace vexlo
