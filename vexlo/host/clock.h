#pragma once
// The calendar clock in whole seconds, read through an interface so the
// pause timer can be driven by a scripted clock in tests.

#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds of calendar time, or -1 when the clock cannot be read.
  virtual std::int64_t now() = 0;
};

// The host's calendar clock (time()).
class SystemClock final : public Clock {
 public:
  std::int64_t now() override;
};

}  // namespace platform
