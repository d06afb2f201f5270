// The log scan of vexlo's extraction stage in process: a 64 MB generated
// log (see log_generator.h) read by scan_log with a decoder run that
// returns at once, so only the reading and the header decoding are timed.
// The whole-process comparison with grep is in bench/run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/log_generator.h"
#include "opener/ish_header.h"
#include "opener/log_scan.h"
#include "opener/run_program.h"

namespace {

namespace fs = std::filesystem;

class NoDecoder final : public vexlo::ProgramRunner {
 public:
  int run(vexlo::RunMode, std::span<const std::string>) override { return 0; }
};

struct GeneratedLog {
  std::string path;
  bench::LogCounts counts;
};

const GeneratedLog& generated_log() {
  static const GeneratedLog log = [] {
    GeneratedLog made;
    std::string pattern = (fs::temp_directory_path() / "vexlo-scan-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    made.path = pattern;
    std::FILE* out = fdopen(fd, "wb");
    bench::LogShape shape;
    shape.bytes = 64u << 20;
    shape.headers = 2500;
    made.counts = bench::generate_log(
        shape, [&](const char* data, std::size_t size) { std::fwrite(data, 1, size, out); });
    std::fclose(out);
    // The handler runs after the statics are gone, so it keeps its own copy.
    static char path[4096];
    std::snprintf(path, sizeof path, "%s", made.path.c_str());
    std::atexit([] { std::remove(path); });
    return made;
  }();
  return log;
}

void BM_ScanLog(benchmark::State& state) {
  const GeneratedLog& log = generated_log();
  NoDecoder runner;
  for (auto _ : state) {
    vexlo::IshHeaderDecoder decoder;
    vexlo::RunStatus status = 0;
    const vexlo::FileList files = vexlo::scan_log(log.path, std::nullopt, runner, decoder, status);
    if (files.size() != log.counts.headers)
      return state.SkipWithError("not every header line was listed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.counts.bytes));
  state.counters["headers"] = static_cast<double>(log.counts.headers);
}
BENCHMARK(BM_ScanLog)->Unit(benchmark::kMillisecond);

}  // namespace
