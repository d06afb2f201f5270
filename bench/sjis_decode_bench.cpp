// The sjis line decoder's two forms on the same 4096 lines of random
// records (the densest kanji text an sjis log carries): the time of one
// line, plain and wide. The wide form is skipped where the processor lacks
// its instructions.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ishformat/codec/sjis.h"
#include "ishformat/codec/sjis_wide.h"

namespace {

std::vector<std::array<char, ish::k_sjis_line>> random_lines() {
  std::mt19937 gen(61);
  std::vector<std::array<char, ish::k_sjis_line>> lines(4096);
  for (auto& line : lines) {
    ish::SjisRecord record;
    for (auto& b : record) b = static_cast<unsigned char>(gen());
    line = ish::encode_sjis(record);
  }
  return lines;
}

template <bool (*Decode)(const unsigned char*, ish::SjisRecord&)>
void sjis_decode(benchmark::State& state) {
  if (Decode == ish::decode_sjis_wide && !ish::sjis_wide_available()) {
    state.SkipWithError("no vector instructions for the wide form");
    return;
  }
  const auto lines = random_lines();
  ish::SjisRecord record;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto* line = reinterpret_cast<const unsigned char*>(lines[i++ % lines.size()].data());
    benchmark::DoNotOptimize(Decode(line, record));
    benchmark::DoNotOptimize(record);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(sjis_decode<ish::decode_sjis_plain>)->Name("sjis_decode/plain");
BENCHMARK(sjis_decode<ish::decode_sjis_wide>)->Name("sjis_decode/wide");

}  // namespace
