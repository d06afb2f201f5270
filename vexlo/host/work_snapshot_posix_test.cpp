// What the POSIX host's file system adds: FIFOs left out of a listing, and
// the one reading of a directory that tells whether a name there may reach
// a protected file (the other hosts answer "may" without looking).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "vexlo/host/work_snapshot.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(WorkSnapshotPosix, LeavesFifosOut) {
  const test_support::ScratchDirectory scratch("vexlo-snapshot");
  scratch.write("plain.txt", "abc");
  ASSERT_EQ(::mkfifo((scratch.path() / "fifo").c_str(), 0600), 0);
  const DirectoryListing listing = host_work_files().list_regular_files(scratch.path().string());
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(listing.begin()->first, "plain.txt");
}

// Another name of a protected file or a link can reach it, other files
// cannot.
TEST(WorkSnapshotPosix, TellsWhetherADirectoryMayNameAProtectedFile) {
  const test_support::ScratchDirectory scratch("vexlo-may-name");
  const fs::path& dir = scratch.path();
  scratch.write("log.txt", "log");
  scratch.write("work/other.txt", "other");
  fs::create_directories(dir / "work" / "sub");
  WorkFiles& files = host_work_files();
  const std::vector<FileIdentity> protected_files = {*files.identity((dir / "log.txt").string())};
  const std::string work = (dir / "work").string() + "/";
  EXPECT_FALSE(files.may_name_any(work, protected_files));
  EXPECT_FALSE(files.may_name_any(work, {}));
  fs::create_hard_link(dir / "log.txt", dir / "work" / "LOG2.TXT");
  EXPECT_TRUE(files.may_name_any(work, protected_files));
  fs::remove(dir / "work" / "LOG2.TXT");
  fs::create_symlink(dir / "nowhere", dir / "work" / "LINK.TXT");
  EXPECT_TRUE(files.may_name_any(work, protected_files)) << "a link is always looked at";
  EXPECT_TRUE(files.may_name_any((dir / "missing").string(), protected_files));
}

}  // namespace
}  // namespace platform
