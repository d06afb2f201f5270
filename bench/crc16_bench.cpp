// The CRC-16 of ISH records and files in process, both of its forms: on the
// 61-71 bytes of a line's record, where a decode takes it once a line, and
// on file-sized inputs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ishformat/codec/crc16_forms.h"

namespace {

std::vector<unsigned char> random_data(std::size_t size) {
  std::mt19937 random(5);
  std::vector<unsigned char> data(size);
  for (auto& byte : data) byte = static_cast<unsigned char>(random());
  return data;
}

// Many inputs of `size` bytes back to back, each taken in turn, as the lines
// of a log are; the registers are kept apart so that no call waits on the one
// before.
template <std::uint16_t (*Form)(std::uint16_t, std::span<const unsigned char>)>
void crc16_form(benchmark::State& state) {
  if (Form != &ish::crc16_update_table && !ish::crc16_clmul_usable()) {
    state.SkipWithError("no carry-less multiplication on this processor");
    return;
  }
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::size_t count = size < 4096 ? 4096 : 1;
  const auto data = random_data(size * count);
  std::uint16_t sum = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i)
      sum ^= Form(0xFFFF, std::span<const unsigned char>(data).subspan(i * size, size));
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size * count));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void sizes(benchmark::internal::Benchmark* b) {
  for (const int size : {8, 16, 24, 32, 61, 63, 66, 67, 69, 71, 128, 1024, 1 << 20}) b->Arg(size);
}

BENCHMARK(crc16_form<ish::crc16_update_table>)->Name("crc16_table")->Apply(sizes);
BENCHMARK(crc16_form<ish::crc16_update_clmul>)->Name("crc16_clmul")->Apply(sizes);

}  // namespace
