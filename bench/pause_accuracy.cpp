// Measures the calibrated pause against the host's monotonic clock: one
// calibration with the calendar clock, then several pauses of each length.
//   pause_accuracy [RUNS]
// Prints one line per length: requested, median, fastest and slowest run,
// the median's error and the spread (slowest - fastest), both in per cent
// of the requested time.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "opener/pause_timer.h"
#include "opener/platform/clock.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  vexlo::SystemClock clock;
  vexlo::PauseTimer timer(clock);
  if (timer.timed_pause(0) != 0) {
    std::fputs("pause_accuracy: the calendar clock cannot be read\n", stderr);
    return 1;
  }
  std::printf("calibration %u readings per second\n", timer.pause_calibration());
  for (const std::uint16_t n : {50, 100, 300}) {
    std::vector<double> seconds;
    for (int r = 0; r < runs; ++r) {
      const auto start = std::chrono::steady_clock::now();
      timer.timed_pause(n);
      seconds.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    const double requested = n / 100.0;
    const double median = seconds.size() % 2
                              ? seconds[seconds.size() / 2]
                              : (seconds[seconds.size() / 2 - 1] + seconds[seconds.size() / 2]) / 2;
    std::printf(
        "pause %u median %.4f min %.4f max %.4f requested %.2f error %+.2f%% spread %.2f%%\n",
        static_cast<unsigned>(n), median, seconds.front(), seconds.back(), requested,
        (median - requested) / requested * 100,
        (seconds.back() - seconds.front()) / requested * 100);
  }
  return 0;
}
