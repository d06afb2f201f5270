// Measures the calibrated pause against the host's monotonic clock, the way
// a run uses it: a calibration with the calendar clock, then a pause.
//   pause_accuracy [RUNS]
// For each length (50, 100 and 300 hundredths) it calibrates and pauses
// RUNS times, and prints the requested time, the median, fastest and
// slowest pause, the median's error and the spread (slowest - fastest) in
// per cent of the requested time. The pause looks at the keyboard (the
// host console on standard input) as a run's does. The first lines show how steady the
// clock readings themselves are on this machine, which bounds what any
// calibrated pause can reach: the range of the calibration counts met, and
// the rate of plain readings over 40 consecutive slices of about 75 ms.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "vexlo/host/clock.h"
#include "vexlo/host/console.h"
#include "vexlo/pause_timer.h"

namespace {

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Readings per second of `clock` in consecutive slices of `per_slice`
// readings each.
std::vector<double> reading_rates(platform::Clock& clock, int slices, int per_slice) {
  std::vector<double> rates;
  for (int slice = 0; slice < slices; ++slice) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < per_slice; ++i) clock.now();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rates.push_back(per_slice / seconds);
  }
  return rates;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  platform::SystemClock clock;
  // The keyboard is looked at during the calibration and the pause, as in
  // a run; the look costs what it costs on whatever standard input is.
  const std::unique_ptr<platform::Console> console = platform::make_host_console();
  std::vector<std::uint32_t> counts;
  struct Line {
    unsigned n;
    std::vector<double> seconds;
  };
  std::vector<Line> lines;
  for (const std::uint16_t n : {50, 100, 300}) {
    Line line{n, {}};
    for (int r = 0; r < runs; ++r) {
      vexlo::PauseTimer timer(clock, console.get());
      if (timer.timed_pause(0) != 0) {
        std::fputs("pause_accuracy: the calendar clock cannot be read\n", stderr);
        return 1;
      }
      counts.push_back(timer.pause_calibration());
      const auto start = std::chrono::steady_clock::now();
      timer.timed_pause(n);
      line.seconds.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    lines.push_back(std::move(line));
  }
  const auto [low, high] = std::minmax_element(counts.begin(), counts.end());
  std::printf("calibration %u to %u readings per second (%.1f%% apart)\n", *low, *high,
              (*high - *low) * 100.0 / *low);
  const std::vector<double> rates = reading_rates(clock, 40, 20'000'000);
  const auto [slowest, fastest] = std::minmax_element(rates.begin(), rates.end());
  std::printf(
      "steadiness: plain readings %.0fM to %.0fM per second over 40 slices, median %.0fM (%.1f%% "
      "apart)\n",
      *slowest / 1e6, *fastest / 1e6, median_of(rates) / 1e6,
      (*fastest - *slowest) * 100 / *slowest);
  for (const auto& line : lines) {
    const double requested = line.n / 100.0;
    const double median = median_of(line.seconds);
    const auto [fastest, slowest] = std::minmax_element(line.seconds.begin(), line.seconds.end());
    std::printf(
        "pause %u median %.4f min %.4f max %.4f requested %.2f error %+.2f%% spread %.2f%%\n",
        line.n, median, *fastest, *slowest, requested, (median - requested) / requested * 100,
        (*slowest - *fastest) / requested * 100);
  }
  return 0;
}
