#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(InputFile, OnlyRegularFilesOpen) {
  const fs::path dir = fs::temp_directory_path() / ("vexlo-files-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "plain.txt") << "abc";
  ASSERT_EQ(::mkfifo((dir / "fifo.vxl").c_str(), 0600), 0);
  fs::create_symlink(dir / "plain.txt", dir / "link.txt");

  auto plain = InputFile::open((dir / "plain.txt").string());
  ASSERT_TRUE(plain);
  char buffer[8];
  EXPECT_EQ(plain->read(buffer, sizeof buffer), 3u) << "reads block after the non-blocking open";
  EXPECT_TRUE(InputFile::open((dir / "link.txt").string())) << "a link to a regular file is read";
  // A FIFO without a writer would block an ordinary open forever.
  EXPECT_FALSE(InputFile::open((dir / "fifo.vxl").string()));
  EXPECT_FALSE(InputFile::open((dir / "sub").string()));
  EXPECT_FALSE(InputFile::open("/dev/zero"));
  EXPECT_FALSE(InputFile::open((dir / "missing").string()));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace platform
