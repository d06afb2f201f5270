#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/host_path.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/symbolic_link.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(InputFile, OnlyRegularFilesOpen) {
  const test_support::ScratchDirectory scratch("vexlo-files");
  const fs::path& dir = scratch.path();
  fs::create_directories(dir / "sub");
  scratch.write("plain.txt", "abc");
  const bool linked = test_support::make_symbolic_link(dir / "plain.txt", dir / "link.txt");

  auto plain = InputFile::open((dir / "plain.txt").string());
  ASSERT_TRUE(plain);
  char buffer[8];
  EXPECT_EQ(plain->read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(plain->read(buffer, sizeof buffer), 0u) << "the end";
  if (linked) {
    EXPECT_TRUE(InputFile::open((dir / "link.txt").string())) << "a link to a regular file is read";
  }
  EXPECT_FALSE(InputFile::open((dir / "sub").string()));
  EXPECT_FALSE(InputFile::open((dir / "missing").string()));
  EXPECT_FALSE(InputFile::open(test_support::null_device())) << "a device";
}

// The reason comes with the failure: the system's where nothing is there,
// and the same words on every host for what is there but no regular file.
TEST(InputFile, AFailureCarriesItsReason) {
  const test_support::ScratchDirectory scratch("vexlo-files");
  fs::create_directories(scratch.path() / "sub");
  EXPECT_EQ(InputFile::open((scratch.path() / "missing").string()).error(), std::strerror(ENOENT));
  EXPECT_EQ(InputFile::open((scratch.path() / "sub").string()).error(), "not a regular file");
  EXPECT_EQ(InputFile::open(test_support::null_device()).error(), "not a regular file");
  scratch.write("plain.txt", "abc");
  EXPECT_EQ(InputFile::open((scratch.path() / "plain.txt").string()).error(), "");
}

TEST(MakeDirectories, MakesEveryLevelAndTellsWhyItCannot) {
  const test_support::ScratchDirectory scratch("vexlo-files");
  const std::string deep = (scratch.path() / "a" / "b" / "c").string();
  const Result<void> made = make_directories(deep);
  EXPECT_TRUE(made.ok()) << made.error();
  EXPECT_TRUE(is_directory(deep));
  EXPECT_TRUE(make_directories(deep).ok()) << "a directory that is there";
  scratch.write("file", "x");
  const Result<void> blocked = make_directories((scratch.path() / "file" / "d").string());
  EXPECT_FALSE(blocked.ok());
  EXPECT_FALSE(blocked.error().empty());
}

}  // namespace
}  // namespace platform
