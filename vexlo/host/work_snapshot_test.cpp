#include "vexlo/host/work_snapshot.h"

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

// A name looked at by itself gives what the listing gives for it: the
// same stamp for a regular file, nothing for anything the listing leaves
// out.
TEST(WorkSnapshot, ANameLookedAtAloneAgreesWithTheListing) {
  const test_support::ScratchDirectory scratch("vexlo-snapshot-name");
  const fs::path& dir = scratch.path();
  scratch.write("plain.txt", "abc");
  scratch.write("sub/deep.txt", "abc");
  const bool linked = test_support::make_symbolic_link(dir / "plain.txt", dir / "link.txt");
  WorkFiles& files = host_work_files();
  const std::string work = dir.string() + "/";
  const DirectoryListing listing = files.list_regular_files(work);
  EXPECT_EQ(files.regular_file(work, "plain.txt"), listing.at("plain.txt"));
  EXPECT_EQ(files.regular_file(dir.string(), "plain.txt"), listing.at("plain.txt"))
      << "a directory without its separator";
  const std::string names[] = {"sub", "missing.txt", "sub/deep.txt", "",
                               std::string("plain.txt\0x", 11)};
  for (const std::string& name : names) EXPECT_FALSE(files.regular_file(work, name)) << name;
  EXPECT_EQ(
      files.regular_file(work, "PLAIN.TXT"),
      files.names_fold_case() ? std::optional<FileStamp>(listing.at("plain.txt")) : std::nullopt)
      << "another case names the file where the host takes names in any case";
  if (linked) {
    EXPECT_FALSE(files.regular_file(work, "link.txt")) << "a link is no regular file";
  }
  EXPECT_FALSE(files.regular_file((dir / "missing").string() + "/", "plain.txt"));
}

}  // namespace
}  // namespace platform
