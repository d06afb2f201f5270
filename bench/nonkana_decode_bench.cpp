// The forms of the non-kana line decoder on lines of random records (the
// stream of a compressed archive looks random to the decoder), one line at
// a time from a ring of lines too large to stay in the first-level cache.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "ishformat/codec/nonkana.h"
#include "ishformat/codec/nonkana_forms.h"

namespace {

const std::vector<std::string>& random_lines() {
  static const std::vector<std::string> lines = [] {
    std::mt19937 gen(7);
    std::vector<std::string> out;
    for (int i = 0; i < 4096; ++i) {
      ish::NonKanaRecord record;
      for (auto& b : record) b = static_cast<unsigned char>(gen());
      record[0] = static_cast<unsigned char>(i % 69);
      const auto text = ish::encode_nonkana(record);
      out.emplace_back(text.data(), text.size());
    }
    return out;
  }();
  return lines;
}

template <bool (*Decode)(std::string_view, ish::NonKanaRecord&)>
void decode_lines(benchmark::State& state) {
  const auto& lines = random_lines();
  ish::NonKanaRecord record{};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Decode(lines[i], record));
    benchmark::DoNotOptimize(record);
    i = (i + 1) % lines.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_NonKanaWalk(benchmark::State& state) { decode_lines<ish::decode_nonkana_walk>(state); }
void BM_NonKanaWide(benchmark::State& state) {
  if (!ish::nonkana_wide_available()) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  decode_lines<ish::decode_nonkana_wide>(state);
}

BENCHMARK(BM_NonKanaWalk);
BENCHMARK(BM_NonKanaWide);

}  // namespace
