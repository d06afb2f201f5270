#include "lha/member_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/scratch_directory.h"

namespace lha {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::span<const unsigned char> bytes_of(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Every case with files that get their name at the end (where the file
// system has them) and with named temporary files.
class MemberOutputTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    MemberOutput::allow_unnamed_files(GetParam());
    fs::create_directories(m_dir / "work");
  }
  void TearDown() override { MemberOutput::allow_unnamed_files(true); }
  std::string work() const { return (m_dir / "work").string() + "/"; }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir / "work"), {}));
  }

  test_support::ScratchDirectory m_scratch{"lha-output"};
  fs::path m_dir = m_scratch.path();
};

TEST_P(MemberOutputTest, WritesTheFileUnderItsNameWithTheTimeStamp) {
  std::string error;
  auto out = MemberOutput::create(work(), error);
  ASSERT_TRUE(out) << error;
  ASSERT_TRUE(out->write(bytes_of("hello "), error));
  ASSERT_TRUE(out->write(bytes_of("world"), error));
  platform::FilePlacer placer;
  ASSERT_EQ(out->commit(work() + "a.txt", 1000000000, placer, error), platform::Placement::placed) << error;
  EXPECT_EQ(read_file(m_dir / "work/a.txt"), "hello world");
  EXPECT_EQ(entries(), 1u) << "no temporary file left";
  struct stat info;
  ASSERT_EQ(::stat((m_dir / "work/a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 1000000000);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// Whatever stands under the name stays as it is, and a link there is never
// written through: the member is not placed and its file goes.
TEST_P(MemberOutputTest, WhatStandsUnderTheNameIsKept) {
  std::ofstream(m_dir / "outside.txt") << "precious";
  fs::create_symlink(m_dir / "outside.txt", m_dir / "work/link.txt");
  fs::create_symlink(m_dir / "nowhere.txt", m_dir / "work/dangling.txt");
  std::ofstream(m_dir / "work/old.txt") << "old";
  fs::create_directory(m_dir / "work/dir.txt");
  std::ofstream(m_dir / "work/dir.txt/inside") << "kept";
  platform::FilePlacer placer;
  for (const char* name : {"link.txt", "dangling.txt", "old.txt", "dir.txt"}) {
    std::string error;
    {
      auto out = MemberOutput::create(work(), error);
      ASSERT_TRUE(out) << error;
      ASSERT_TRUE(out->write(bytes_of("member"), error));
      EXPECT_EQ(out->commit(work() + name, 0, placer, error), platform::Placement::name_taken) << name;
    }
    EXPECT_EQ(entries(), 4u) << name << ": no temporary file left";
  }
  EXPECT_EQ(read_file(m_dir / "outside.txt"), "precious");
  EXPECT_TRUE(fs::is_symlink(m_dir / "work/link.txt"));
  EXPECT_TRUE(fs::is_symlink(m_dir / "work/dangling.txt"));
  EXPECT_FALSE(fs::exists(m_dir / "nowhere.txt"));
  EXPECT_EQ(read_file(m_dir / "work/old.txt"), "old");
  EXPECT_EQ(read_file(m_dir / "work/dir.txt/inside"), "kept");
}

// Asked to replace (named temporary files only), a link is replaced
// itself, never written through.
TEST_P(MemberOutputTest, ReplacingTakesTheLinkNotWhatItPointsTo) {
  if (GetParam()) GTEST_SKIP() << "replacing uses named temporary files";
  std::ofstream(m_dir / "outside.txt") << "precious";
  fs::create_symlink(m_dir / "outside.txt", m_dir / "work/a.txt");
  platform::FilePlacer placer(platform::ExistingFiles::replace);
  std::string error;
  auto out = MemberOutput::create(work(), error);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->write(bytes_of("member"), error));
  ASSERT_EQ(out->commit(work() + "a.txt", 0, placer, error), platform::Placement::placed) << error;
  EXPECT_EQ(read_file(m_dir / "outside.txt"), "precious");
  EXPECT_FALSE(fs::is_symlink(m_dir / "work/a.txt"));
  EXPECT_EQ(read_file(m_dir / "work/a.txt"), "member");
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

INSTANTIATE_TEST_SUITE_P(BothKinds, MemberOutputTest, ::testing::Bool());

}  // namespace
}  // namespace lha
