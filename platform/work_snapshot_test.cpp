#include "platform/work_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "tests/support/symbolic_link.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(WorkSnapshot, ListsRegularFilesOnlyAndSeesEveryRewrite) {
  const test_support::ScratchDirectory scratch("vexlo-snapshot");
  const fs::path& dir = scratch.path();
  scratch.write("plain.txt", "abc");
  scratch.write("sub/deep.txt", "abc");
  const bool linked = test_support::make_symbolic_link(dir / "plain.txt", dir / "link.txt");

  WorkFiles& files = host_work_files();
  const DirectoryListing before = files.list_regular_files(dir.string() + "/");
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before.begin()->first, "plain.txt");
  EXPECT_EQ(before.begin()->second.size, 3u);

  // The same bytes renamed into place, as the decoder and the archiver write.
  scratch.write("plain.part", "abc");
  fs::rename(dir / "plain.part", dir / "plain.txt");
  const DirectoryListing after = files.list_regular_files(dir.string());
  ASSERT_EQ(after.count("plain.txt"), 1u);
  EXPECT_FALSE(after.at("plain.txt") == before.at("plain.txt"));

  EXPECT_TRUE(files.list_regular_files((dir / "missing").string()).empty());
  EXPECT_TRUE(files.identity((dir / "plain.txt").string()));
  if (linked) {
    EXPECT_EQ(files.identity((dir / "link.txt").string()),
              files.identity((dir / "plain.txt").string()))
        << "links are followed to the file they name";
  }
  EXPECT_FALSE(files.identity((dir / "missing").string()));
}

}  // namespace
}  // namespace platform
