// The line reader on the lines built to make it slow: one line of a CSI
// (or an unterminated OSC) followed by "!" characters, and copies of a
// header on one line, each followed by a backspace and a carriage return.
// Each shape is read at two sizes, the second twice the first, by ish's
// decoder (one thread) and by vexlo's header scan; the line says the
// ratio of their times, which a reading linear in its input keeps near 2.
//
//   line_reader_shapes [MEGABYTES]   (the smaller size, default 2)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "ish/decode/log_decoder.h"
#include "ishformat/lines/header_scan.h"
#include "ishformat/lines/testing/records.h"
#include "ishformat/lines/testing/scan_feeding.h"

namespace {

constexpr double k_target_ratio = 2.2;

std::string bangs_after(const std::string& opening, std::size_t bytes) {
  return "chat\n" + opening + std::string(bytes, '!') + "\n";
}

std::string headers_on_one_line(std::size_t bytes) {
  const std::string header = ish::lines::testing::header_line("SHAPE", "TXT", ish::Mode::jis7, 52);
  std::string log = "chat\n";
  while (log.size() < bytes) log += header + "\b\r";
  return log + "\n";
}

class Count final : public ish::lines::HeaderLines {
 public:
  void header_line(std::string_view, ish::lines::Found) override { ++found; }
  std::size_t found = 0;
};

void scan(const std::string& log) {
  Count out;
  ish::lines::HeaderScan reader(out);
  ish::lines::testing::feed_scan(reader, log);
}

void decode(const std::string& log) {
  const auto pieces =
      ish::decode_log({reinterpret_cast<const unsigned char*>(log.data()), log.size()}, 1);
  if (pieces.size() > log.size()) std::abort();  // keeps the call
}

// The best of three runs, in seconds.
double seconds(const std::function<void()>& run) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

bool report(const char* shape, const char* reader,
            const std::function<std::string(std::size_t)>& make, std::size_t bytes,
            void (*read)(const std::string&)) {
  const std::string small = make(bytes);
  const std::string large = make(2 * bytes);
  const double a = seconds([&] { read(small); });
  const double b = seconds([&] { read(large); });
  const double ratio = b / std::max(a, 1e-9);
  const bool ok = ratio <= k_target_ratio;
  std::printf(
      "line reader %s, %s: %.1f MB %.2f ms, %.1f MB %.2f ms: ratio %.2f (target <= %.1f) %s\n",
      shape, reader, small.size() / 1048576.0, a * 1000, large.size() / 1048576.0, b * 1000, ratio,
      k_target_ratio, ok ? "ok" : "MISSED");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2;
  const std::size_t bytes = std::max<std::size_t>(megabytes, 1) << 20;
  const auto csi = [](std::size_t n) { return bangs_after("\x1B[m", n); };
  const auto osc = [](std::size_t n) { return bangs_after("\x1B]0;", n); };
  bool ok = true;
  for (const auto& [name, make] :
       {std::pair<const char*, std::function<std::string(std::size_t)>>{"CSI and bangs", csi},
        {"unterminated OSC and bangs", osc},
        {"headers, backspace, CR", headers_on_one_line}}) {
    ok = report(name, "ish decoder", make, bytes, decode) && ok;
    ok = report(name, "vexlo scan", make, bytes, scan) && ok;
  }
  return ok ? 0 : 1;
}
