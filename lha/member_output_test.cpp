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
  ASSERT_TRUE(out->commit(work() + "a.txt", 1000000000, error)) << error;
  EXPECT_EQ(read_file(m_dir / "work/a.txt"), "hello world");
  EXPECT_EQ(entries(), 1u) << "no temporary file left";
  struct stat info;
  ASSERT_EQ(::stat((m_dir / "work/a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 1000000000);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_P(MemberOutputTest, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  std::ofstream(m_dir / "outside.txt") << "precious";
  fs::create_symlink(m_dir / "outside.txt", m_dir / "work/a.txt");
  std::string error;
  auto out = MemberOutput::create(work(), error);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->write(bytes_of("member"), error));
  ASSERT_TRUE(out->commit(work() + "a.txt", 0, error)) << error;
  EXPECT_EQ(read_file(m_dir / "outside.txt"), "precious");
  EXPECT_FALSE(fs::is_symlink(m_dir / "work/a.txt"));
  EXPECT_EQ(read_file(m_dir / "work/a.txt"), "member");
}

TEST_P(MemberOutputTest, ADirectoryUnderTheNameStaysAndTheTemporaryFileGoes) {
  fs::create_directory(m_dir / "work/a.txt");
  std::ofstream(m_dir / "work/a.txt/inside") << "kept";
  std::string error;
  {
    auto out = MemberOutput::create(work(), error);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->write(bytes_of("member"), error));
    EXPECT_FALSE(out->commit(work() + "a.txt", 0, error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(read_file(m_dir / "work/a.txt/inside"), "kept");
  EXPECT_EQ(entries(), 1u);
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
