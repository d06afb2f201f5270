// The placing of an unnamed file (O_TMPFILE, reached through
// /proc/self/fd): its first name never replaces what is there, unless
// replacing was asked for, and never a file the placer put in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/place_file.h"
#include "tests/support/scratch_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using test_support::read_file;

class PlaceUnnamed : public ::testing::Test {
 protected:
  // An unnamed file in the directory holding `bytes`, open; -1 where the
  // file system makes none.
  int unnamed(const std::string& bytes) {
    const int fd = ::open(m_dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    return fd;
  }
  static std::string through(int fd) { return "/proc/self/fd/" + std::to_string(fd); }
  std::string path(const std::string& name) const { return (m_dir / name).string(); }

  test_support::ScratchDirectory m_scratch{"vexlo-place-unnamed"};
  fs::path m_dir = m_scratch.path();
};

TEST_F(PlaceUnnamed, GetsAFreeNameAndNeverATakenOne) {
  const int fd = unnamed("new");
  if (fd < 0) GTEST_SKIP() << "no unnamed files on this file system";
  std::ofstream(path("A.TXT")) << "the user's";
  fs::create_symlink("A.TXT", path("LINK"));
  FilePlacer placer;
  std::string error;
  EXPECT_EQ(placer.place_unnamed(through(fd), path("A.TXT"), error), Placement::name_taken);
  EXPECT_EQ(placer.place_unnamed(through(fd), path("LINK"), error), Placement::name_taken);
  EXPECT_EQ(read_file(path("A.TXT")), "the user's");
  EXPECT_TRUE(fs::is_symlink(path("LINK")));
  EXPECT_EQ(placer.place_unnamed(through(fd), path("B.TXT"), error), Placement::placed) << error;
  ::close(fd);
  EXPECT_EQ(read_file(path("B.TXT")), "new");
}

TEST_F(PlaceUnnamed, ReplacingTakesWhatIsThereButNotWhatItPlaced) {
  const int first = unnamed("first");
  if (first < 0) GTEST_SKIP() << "no unnamed files on this file system";
  std::ofstream(path("A.TXT")) << "old";
  FilePlacer placer(ExistingFiles::replace);
  std::string error;
  EXPECT_EQ(placer.place_unnamed(through(first), path("A.TXT"), error), Placement::placed) << error;
  EXPECT_EQ(read_file(path("A.TXT")), "first");
  const int second = unnamed("second");
  EXPECT_EQ(placer.place_unnamed(through(second), path("A.TXT"), error), Placement::name_taken);
  EXPECT_EQ(read_file(path("A.TXT")), "first");
  ::close(first);
  ::close(second);
}

}  // namespace
}  // namespace platform
