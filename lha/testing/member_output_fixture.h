#pragma once
// What the tests of MemberOutput share: a scratch directory with "work/"
// in it, and a run of every case with each kind of temporary file the host
// has (a file that gets its name only at the end, where the host has such
// files, and a named temporary file).

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "lha/member_output.h"
#include "tests/support/scratch_directory.h"

namespace lha::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::span<const unsigned char> bytes_of(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The parameter: whether files without a name are allowed.
inline std::vector<bool> file_kinds() {
  if (MemberOutput::host_has_unnamed_files()) return {false, true};
  return {false};
}

class MemberOutputTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    MemberOutput::allow_unnamed_files(GetParam());
    std::filesystem::create_directories(m_dir / "work");
  }
  void TearDown() override { MemberOutput::allow_unnamed_files(true); }
  std::string work() const { return (m_dir / "work").string() + "/"; }
  std::size_t entries() const {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(m_dir / "work"), {}));
  }

  test_support::ScratchDirectory m_scratch{"lha-output"};
  std::filesystem::path m_dir = m_scratch.path();
};

}  // namespace lha::testing
