#include "platform/files.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform
