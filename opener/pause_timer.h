#pragma once
// The pause after a successful command: a busy loop of calendar-clock
// readings, calibrated once per run by counting the readings that fit into
// one second.

#include <cstdint>

#include "opener/platform/clock.h"

namespace vexlo {

class PauseTimer {
 public:
  explicit PauseTimer(Clock& clock) : m_clock(clock) {}

  // n = 0 calibrates (one to two seconds); n > 0 pauses n hundredths of a
  // second. Returns 1 when the calibration's first reading failed, else 0.
  int timed_pause(std::uint16_t n);

  std::uint32_t pause_calibration() const { return m_calibration; }

 private:
  Clock& m_clock;
  std::uint32_t m_calibration = 1;
};

}  // namespace vexlo
