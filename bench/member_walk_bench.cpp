// The member walk of vexlo's archive expansion: archives of real level 0, 1
// and 2 headers (taken in turn), with packed sizes from 16 bytes to 1 MB.
// The walk jumps over the packed data, so its cost per member must not grow
// with the packed size. "per_member" is the time of one member's step.
//
// The archives on disk are sparse files (the packed data are holes), so an
// archive of 10,000 members of 1 MB takes 10 GB of address space but almost
// no disk; the walk reads them through the same file reads vexlo uses.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/lzh_generator.h"
#include "lzh/lzh_members.h"
#include "platform/random_access_file.h"

namespace {

namespace fs = std::filesystem;

std::string member_name(std::size_t i) {
  char name[16];
  std::snprintf(name, sizeof name, "M%07zu.DAT", i % 10000000);
  return name;
}

// Calls `put(offset, bytes)` for every header and the end mark; returns the
// archive's size.
template <class Put>
std::uint64_t lay_out_archive(std::size_t members, std::uint32_t packed, Put&& put) {
  const std::uint16_t crc = bench::lzh_crc16_of_zeros(packed);
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < members; ++i) {
    const auto header =
        bench::lzh_header(static_cast<unsigned>(i % 3), member_name(i), packed, crc);
    put(offset, header);
    offset += header.size() + packed;
  }
  put(offset, std::vector<unsigned char>{0});
  return offset + 1;
}

// The sparse archive file for (members, packed), made once per run.
const std::string& archive_file(std::size_t members, std::uint32_t packed) {
  static std::map<std::pair<std::size_t, std::uint32_t>, std::string> made;
  // Never destroyed, so the exit handler can still remove the directory.
  static const fs::path& dir = *[] {
    std::string pattern = (fs::temp_directory_path() / "vexlo-walk-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    auto* made_dir = new fs::path(pattern);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    });
    return made_dir;
  }();
  auto& path = made[{members, packed}];
  if (path.empty()) {
    path = (dir / ("walk-" + std::to_string(members) + "-" + std::to_string(packed) + ".lzh"))
               .string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    lay_out_archive(members, packed,
                    [&](std::uint64_t offset, const std::vector<unsigned char>& bytes) {
                      if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) !=
                          static_cast<ssize_t>(bytes.size())) {
                        std::abort();
                      }
                    });
    ::close(fd);
  }
  return path;
}

void set_counters(benchmark::State& state, std::size_t members) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * members));
  state.counters["per_member"] = benchmark::Counter(
      static_cast<double>(members),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Walk of an archive file, as vexlo reads it.
void BM_MemberWalkFile(benchmark::State& state) {
  const auto members = static_cast<std::size_t>(state.range(0));
  const auto packed = static_cast<std::uint32_t>(state.range(1));
  const std::string& path = archive_file(members, packed);
  auto file = platform::RandomAccessFile::open(path);
  if (!file) return state.SkipWithError("cannot open the archive");
  for (auto _ : state) {
    lzh::FileArchiveBytes bytes(*file);
    const auto listing = lzh::list_lzh_members(bytes);
    if (listing.members.size() != members || listing.ending != lzh::LzhStep::end) {
      return state.SkipWithError("the walk did not list every member");
    }
    benchmark::DoNotOptimize(listing.members.data());
  }
  set_counters(state, members);
}
BENCHMARK(BM_MemberWalkFile)
    ->ArgNames({"members", "packed"})
    ->Args({1000, 16})
    ->Args({10000, 16})
    ->Args({10000, 4096})
    ->Args({10000, 1 << 20})
    ->Unit(benchmark::kMillisecond);

// Walk of an archive in memory: the walk's own cost, without file reads.
void BM_MemberWalkMemory(benchmark::State& state) {
  const auto members = static_cast<std::size_t>(state.range(0));
  const auto packed = static_cast<std::uint32_t>(state.range(1));
  std::vector<unsigned char> archive;
  archive.resize(
      lay_out_archive(members, packed, [](std::uint64_t, const std::vector<unsigned char>&) {}));
  lay_out_archive(members, packed,
                  [&](std::uint64_t offset, const std::vector<unsigned char>& bytes) {
                    std::copy(bytes.begin(), bytes.end(),
                              archive.begin() + static_cast<std::ptrdiff_t>(offset));
                  });
  for (auto _ : state) {
    lzh::SpanArchiveBytes bytes(archive);
    const auto listing = lzh::list_lzh_members(bytes);
    if (listing.members.size() != members || listing.ending != lzh::LzhStep::end) {
      return state.SkipWithError("the walk did not list every member");
    }
    benchmark::DoNotOptimize(listing.members.data());
  }
  set_counters(state, members);
}
BENCHMARK(BM_MemberWalkMemory)
    ->ArgNames({"members", "packed"})
    ->Args({10000, 16})
    ->Args({10000, 4096})
    ->Unit(benchmark::kMillisecond);

}  // namespace
