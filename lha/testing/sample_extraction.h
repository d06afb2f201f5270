#pragma once
// The tests of real sample archives: an archive extracted into a directory
// of its own, and what was written there, file by file, as its size and
// SHA-256 sum (the form in which the samples' sums are published).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "lha/extract.h"
#include "tests/support/sha256.h"

namespace lha::testing {

inline std::vector<unsigned char> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Written {
  std::size_t size;
  std::string sha256;
  bool operator==(const Written&) const = default;
};
// By file name.
using WrittenFiles = std::map<std::string, Written>;

// Extracts `archive` into `dir` (made first); `report` is the extraction's.
inline WrittenFiles extract_all(const std::filesystem::path& archive,
                                const std::filesystem::path& dir, ExtractReport& report) {
  std::filesystem::create_directories(dir);
  report = extract_archive(archive.string(), dir.string() + "/");
  WrittenFiles out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const auto bytes = read_bytes(e.path());
    out[e.path().filename().string()] = {bytes.size(), test_support::sha256_hex(bytes)};
  }
  return out;
}

}  // namespace lha::testing
