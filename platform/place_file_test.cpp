#include "platform/place_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using test_support::read_file;

class PlaceFile : public ::testing::Test {
 protected:
  // A finished temporary file holding `bytes`; its path.
  std::string temporary(const std::string& bytes) {
    const fs::path path = m_dir / (".tmp-" + std::to_string(m_count++));
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string path(const std::string& name) const { return (m_dir / name).string(); }

  test_support::ScratchDirectory m_scratch{"vexlo-place"};
  fs::path m_dir = m_scratch.path();
  int m_count = 0;
};

TEST_F(PlaceFile, AFreeNameGetsTheFileAndTheTemporaryNameGoes) {
  FilePlacer placer;
  std::string error;
  const std::string from = temporary("new");
  EXPECT_EQ(placer.place(from, path("A.TXT"), error), Placement::placed) << error;
  EXPECT_EQ(read_file(path("A.TXT")), "new");
  EXPECT_FALSE(fs::exists(from));
}

TEST_F(PlaceFile, ATakenNameKeepsItsFileAndTheTemporaryStays) {
  std::ofstream(path("A.TXT")) << "the user's";
  fs::create_directory(path("DIR"));
  FilePlacer placer;
  for (const char* name : {"A.TXT", "DIR"}) {
    std::string error;
    const std::string from = temporary("new");
    EXPECT_EQ(placer.place(from, path(name), error), Placement::name_taken) << name;
    EXPECT_TRUE(fs::exists(from)) << name << ": the caller removes it";
  }
  EXPECT_EQ(read_file(path("A.TXT")), "the user's");
  EXPECT_TRUE(fs::is_directory(path("DIR")));
}

// Asked to replace, a placer replaces what was there before it, never a
// file that it placed itself, and never a directory.
TEST_F(PlaceFile, ReplacingSparesWhatThisPlacerPlaced) {
  std::ofstream(path("OLD.TXT")) << "old";
  fs::create_directory(path("DIR"));
  FilePlacer placer(ExistingFiles::replace);
  std::string error;
  EXPECT_EQ(placer.place(temporary("first"), path("OLD.TXT"), error), Placement::placed) << error;
  EXPECT_EQ(read_file(path("OLD.TXT")), "first");
  const std::string second = temporary("second");
  EXPECT_EQ(placer.place(second, path("OLD.TXT"), error), Placement::name_taken);
  EXPECT_EQ(read_file(path("OLD.TXT")), "first");
  EXPECT_TRUE(fs::exists(second));
  EXPECT_EQ(placer.place(temporary("x"), path("DIR"), error), Placement::failed);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(path("DIR")));
}

}  // namespace
}  // namespace platform
