// The log scan of vexlo's extraction stage in process: 64 MB generated logs
// (see log_generator.h), a chat log and the text of one big ISH file, read
// by read_header_names, the pass of the scan that reads the log, so only
// the reading and the header decoding are timed. The whole-process comparison with
// wc -l is in bench/run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/log_generator.h"
#include "vexlo/extraction.h"
#include "vexlo/ish_header.h"

namespace {

namespace fs = std::filesystem;

struct GeneratedLog {
  std::string path;
  bench::LogCounts counts;
};

// Writes a log into a temporary file, removed at exit, through `write(FILE*)`.
template <class Write>
std::string temporary_log(Write&& write) {
  std::string pattern = (fs::temp_directory_path() / "vexlo-scan-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) std::abort();
  std::FILE* out = fdopen(fd, "wb");
  write(out);
  std::fclose(out);
  // The handlers run after the statics are gone, so each keeps its own copy.
  static char paths[2][4096];
  static int made = 0;
  if (made == 2) std::abort();
  char* path = paths[made++];
  std::snprintf(path, sizeof paths[0], "%s", pattern.c_str());
  if (made == 1) {
    std::atexit([] { std::remove(paths[0]); });
  } else {
    std::atexit([] { std::remove(paths[1]); });
  }
  return pattern;
}

const GeneratedLog& generated_log() {
  static const GeneratedLog log = [] {
    GeneratedLog made;
    made.path = temporary_log([&](std::FILE* out) {
      bench::LogShape shape;
      shape.bytes = 64u << 20;
      shape.headers = 2500;
      made.counts = bench::generate_log(
          shape, [&](const char* data, std::size_t size) { std::fwrite(data, 1, size, out); });
    });
    return made;
  }();
  return log;
}

void BM_ScanLog(benchmark::State& state) {
  const GeneratedLog& log = generated_log();
  for (auto _ : state) {
    vexlo::IshHeaderDecoder decoder;
    vexlo::FileList files;
    vexlo::read_header_names(log.path, decoder, files);
    if (files.size() != log.counts.headers)
      return state.SkipWithError("not every header line was listed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.counts.bytes));
  state.counters["headers"] = static_cast<double>(log.counts.headers);
}
BENCHMARK(BM_ScanLog)->Unit(benchmark::kMillisecond);

void BM_ScanIshText(benchmark::State& state) {
  static std::size_t bytes = 0;
  static const std::string path = temporary_log([](std::FILE* out) {
    bytes = bench::generate_ish_text(
        64u << 20, [&](const char* data, std::size_t size) { std::fwrite(data, 1, size, out); });
  });
  for (auto _ : state) {
    vexlo::IshHeaderDecoder decoder;
    vexlo::FileList files;
    vexlo::read_header_names(path, decoder, files);
    if (files.size() != 1) return state.SkipWithError("the header line was not listed once");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ScanIshText)->Unit(benchmark::kMillisecond);

}  // namespace
