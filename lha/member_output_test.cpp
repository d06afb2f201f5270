#include "lha/member_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lha/testing/member_output_fixture.h"
#include "tests/support/symbolic_link.h"

namespace lha {
namespace {

namespace fs = std::filesystem;

using testing::bytes_of;
using testing::file_kinds;
using testing::MemberOutputTest;
using testing::read_file;

TEST_P(MemberOutputTest, WritesTheFileUnderItsNameWithTheTimeStamp) {
  std::string error;
  auto out = MemberOutput::create(work(), error);
  ASSERT_TRUE(out) << error;
  ASSERT_TRUE(out->write(bytes_of("hello "), error));
  ASSERT_TRUE(out->write(bytes_of("world"), error));
  platform::FilePlacer placer;
  ASSERT_EQ(out->commit(work() + "a.txt", 1000000000, placer, error), platform::Placement::placed)
      << error;
  EXPECT_EQ(read_file(m_dir / "work/a.txt"), "hello world");
  EXPECT_EQ(entries(), 1u) << "no temporary file left";
  const auto modified = std::chrono::file_clock::to_sys(fs::last_write_time(m_dir / "work/a.txt"));
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch()).count(),
            1000000000);
}

// Whatever stands under the name stays as it is, and a link there is never
// written through: the member is not placed and its file goes.
TEST_P(MemberOutputTest, WhatStandsUnderTheNameIsKept) {
  std::ofstream(m_dir / "outside.txt") << "precious";
  std::vector<std::string> names = {"old.txt", "dir.txt"};
  // Links where the host makes them.
  if (test_support::make_symbolic_link(m_dir / "outside.txt", m_dir / "work/link.txt") &&
      test_support::make_symbolic_link(m_dir / "nowhere.txt", m_dir / "work/dangling.txt")) {
    names.insert(names.end(), {"link.txt", "dangling.txt"});
  }
  std::ofstream(m_dir / "work/old.txt") << "old";
  fs::create_directory(m_dir / "work/dir.txt");
  std::ofstream(m_dir / "work/dir.txt/inside") << "kept";
  platform::FilePlacer placer;
  for (const std::string& name : names) {
    std::string error;
    {
      auto out = MemberOutput::create(work(), error);
      ASSERT_TRUE(out) << error;
      ASSERT_TRUE(out->write(bytes_of("member"), error));
      EXPECT_EQ(out->commit(work() + name, 0, placer, error), platform::Placement::name_taken)
          << name;
    }
    EXPECT_EQ(entries(), names.size()) << name << ": no temporary file left";
  }
  EXPECT_EQ(read_file(m_dir / "outside.txt"), "precious");
  if (names.size() == 4) {
    EXPECT_TRUE(fs::is_symlink(m_dir / "work/link.txt"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "work/dangling.txt"));
  }
  EXPECT_FALSE(fs::exists(m_dir / "nowhere.txt"));
  EXPECT_EQ(read_file(m_dir / "work/old.txt"), "old");
  EXPECT_EQ(read_file(m_dir / "work/dir.txt/inside"), "kept");
}

// Asked to replace (named temporary files only), what stands under the
// name goes: a file, and a link itself, never what it points to.
TEST_P(MemberOutputTest, ReplacingTakesWhatIsThereAndALinkNotWhatItPointsTo) {
  if (GetParam()) GTEST_SKIP() << "replacing uses named temporary files";
  std::ofstream(m_dir / "outside.txt") << "precious";
  std::ofstream(m_dir / "work/old.txt") << "old";
  std::vector<std::string> names = {"old.txt"};
  if (test_support::make_symbolic_link(m_dir / "outside.txt", m_dir / "work/a.txt")) {
    names.push_back("a.txt");
  }
  platform::FilePlacer placer(platform::ExistingFiles::replace);
  for (const std::string& name : names) {
    std::string error;
    auto out = MemberOutput::create(work(), error);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->write(bytes_of("member"), error));
    ASSERT_EQ(out->commit(work() + name, 0, placer, error), platform::Placement::placed)
        << name << ": " << error;
    EXPECT_FALSE(fs::is_symlink(m_dir / "work" / name)) << name;
    EXPECT_EQ(read_file(m_dir / "work" / name), "member") << name;
  }
  EXPECT_EQ(read_file(m_dir / "outside.txt"), "precious");
}

TEST_P(MemberOutputTest, AnUncommittedFileLeavesNothing) {
  std::string error;
  {
    auto out = MemberOutput::create(work(), error);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->write(bytes_of("half"), error));
    auto moved = std::move(*out);  // the moved-from one removes nothing twice
  }
  EXPECT_EQ(entries(), 0u);
}

TEST_P(MemberOutputTest, AMissingDirectoryIsAnError) {
  std::string error;
  EXPECT_FALSE(MemberOutput::create(work() + "missing/", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(m_dir / "work/missing"));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MemberOutputTest, ::testing::ValuesIn(file_kinds()));

}  // namespace
}  // namespace lha
