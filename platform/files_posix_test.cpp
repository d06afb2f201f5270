// What only the POSIX host has: a FIFO under a file's name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files.h"
#include "tests/support/scratch_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(InputFilePosix, AFifoDoesNotOpen) {
  const test_support::ScratchDirectory scratch("vexlo-files");
  const fs::path fifo = scratch.path() / "fifo.vxl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO without a writer would block an ordinary open forever.
  EXPECT_FALSE(InputFile::open(fifo.string()));
  scratch.write("plain.txt", "abc");
  auto plain = InputFile::open((scratch.path() / "plain.txt").string());
  ASSERT_TRUE(plain);
  char buffer[8];
  EXPECT_EQ(plain->read(buffer, sizeof buffer), 3u) << "reads block after the non-blocking open";
}

}  // namespace
}  // namespace platform
