#pragma once
// The tests of the real host's processes start this test binary again
// under other names, from a scratch directory, as the program that the run
// starts. The child records its argument vector and its environment in the
// directory that VEXLO_PROCESS_TEST_CHILD names, then ends as its first
// argument says: "exit=N" exits with N (any 32-bit code), "signal=N" raises signal N (and
// exits with 99 should the signal not end it). This happens before any
// test runs, in the child only.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/environment.h"
#include "tests/support/scratch_directory.h"

namespace vexlo::testing {

using Strings = std::vector<std::string>;

// Set in the environment of a child started by these tests: the directory
// where it records what it saw.
inline constexpr const char* k_child_dir = "VEXLO_PROCESS_TEST_CHILD";

// The arguments this process was started with, entry 0 first, in the
// bytes the run keeps its text in.
Strings own_arguments();
// This process's environment, each entry followed by a NUL byte, in the
// order the system keeps it.
std::string own_environment();
// Puts this test binary at `at`, a program the host can start: a link to
// it where the host has links, a copy otherwise.
bool place_own_binary(const std::filesystem::path& at);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
Strings split_at_nul(const std::string& bytes);

// A scratch directory for the children, the current directory and PATH
// put back after each test.
class ChildProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_old_cwd = std::filesystem::current_path();
    if (const char* path = std::getenv("PATH")) m_old_path = path;
    test_support::set_environment(k_child_dir, m_dir.string());
  }
  void TearDown() override {
    test_support::set_environment(k_child_dir, std::nullopt);
    test_support::set_environment("PATH", m_old_path);
    std::filesystem::current_path(m_old_cwd);
  }

  // The test binary under `relative`, ready to be started as the child.
  std::string program(const std::string& relative) {
    const std::filesystem::path at = m_dir / relative;
    std::filesystem::create_directories(at.parent_path());
    EXPECT_TRUE(place_own_binary(at)) << at;
    return at.string();
  }
  // A file at `relative` with `bytes` and, where the host keeps them, the
  // permission bits `mode`.
  std::string file(const std::string& relative, const std::string& bytes,
                   std::filesystem::perms mode) {
    const std::filesystem::path at = m_scratch.write(relative, bytes);
    std::error_code ignored;
    std::filesystem::permissions(at, mode, ignored);
    return at.string();
  }
  // The directories joined as the host writes PATH.
  static std::string path_list(const Strings& directories);
  // `dir` and `name` joined as the host's program search joins them.
  static std::string in_directory(const std::string& dir, const std::string& name);

  // The argument vector the last child saw; empty when no child ran.
  Strings child_argv() const { return split_at_nul(read_file(m_dir / "argv")); }
  bool child_ran() const { return std::filesystem::exists(m_dir / "argv"); }
  void forget_child() const { std::filesystem::remove(m_dir / "argv"); }

  test_support::ScratchDirectory m_scratch{"vexlo-process"};
  std::filesystem::path m_dir = m_scratch.path();
  std::filesystem::path m_old_cwd;
  std::optional<std::string> m_old_path;
};

}  // namespace vexlo::testing
