// What only the POSIX host has: a FIFO under a file's name, symbolic links.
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

// A link is named by where it points, whether that exists or not; a
// relative target is taken from the link's own directory.
TEST(LinkTarget, TellsWhereALinkPoints) {
  const test_support::ScratchDirectory scratch("vexlo-files");
  const std::string dir = scratch.path().string();
  scratch.write("plain.cfg", "x");
  fs::create_symlink("/etc/vexlo/vexlo.cfg", scratch.path() / "absolute.cfg");
  fs::create_symlink("../etc/vexlo.cfg", scratch.path() / "relative.cfg");
  EXPECT_EQ(link_target(dir + "/absolute.cfg"), "/etc/vexlo/vexlo.cfg");
  EXPECT_EQ(link_target(dir + "/relative.cfg"), dir + "/../etc/vexlo.cfg");
  EXPECT_EQ(link_target(dir + "/plain.cfg"), std::nullopt);
  EXPECT_EQ(link_target(dir + "/missing.cfg"), std::nullopt);
}

}  // namespace
}  // namespace platform
