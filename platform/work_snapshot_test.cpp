#include "platform/work_snapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// An empty directory of this test's own under the temporary directory.
fs::path fresh_directory(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(WorkSnapshot, ListsRegularFilesOnlyAndSeesEveryRewrite) {
  const fs::path dir = fresh_directory("vexlo-snapshot");
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "plain.txt") << "abc";
  std::ofstream(dir / "sub" / "deep.txt") << "abc";
  fs::create_symlink(dir / "plain.txt", dir / "link.txt");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  WorkFiles& files = host_work_files();
  const DirectoryListing before = files.list_regular_files(dir.string() + "/");
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before.begin()->first, "plain.txt");
  EXPECT_EQ(before.begin()->second.size, 3u);

  // The same bytes renamed into place, as the decoder and the archiver write.
  std::ofstream(dir / "plain.part") << "abc";
  fs::rename(dir / "plain.part", dir / "plain.txt");
  const DirectoryListing after = files.list_regular_files(dir.string());
  ASSERT_EQ(after.count("plain.txt"), 1u);
  EXPECT_FALSE(after.at("plain.txt") == before.at("plain.txt"));

  EXPECT_TRUE(files.list_regular_files((dir / "missing").string()).empty());
  EXPECT_EQ(files.identity((dir / "link.txt").string()),
            files.identity((dir / "plain.txt").string()))
      << "links are followed to the file they name";
  EXPECT_FALSE(files.identity((dir / "missing").string()));
  fs::remove_all(dir);
}

// One reading of a directory tells whether any name in it can reach a
// protected file: another name of it or a link can, other files cannot.
TEST(WorkSnapshot, TellsWhetherADirectoryMayNameAProtectedFile) {
  const fs::path dir = fresh_directory("vexlo-may-name");
  fs::create_directories(dir / "work");
  std::ofstream(dir / "log.txt") << "log";
  std::ofstream(dir / "work" / "other.txt") << "other";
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
  fs::remove_all(dir);
}

}  // namespace
}  // namespace platform
