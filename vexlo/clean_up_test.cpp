#include "vexlo/clean_up.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch_directory.h"
#include "tests/support/symbolic_link.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;

class CleanUp : public ::testing::Test {
 protected:
  fs::path touch(const std::string& name) {
    std::ofstream(m_dir / name) << "x";
    return m_dir / name;
  }
  std::string work() const { return m_dir.string() + "/"; }

  test_support::ScratchDirectory m_scratch{"vexlo-cleanup"};
  fs::path m_dir = m_scratch.path();
};

// An entry whose file this run restored, after its command gave `result`.
FileEntry entry(std::string name, unsigned policy, std::optional<std::int8_t> result) {
  FileEntry e{std::move(name)};
  e.restored = true;
  e.options = static_cast<std::uint16_t>((DEFAULT_OPTIONS & ~OPT_DELETE) | (policy << 6));
  e.result = result;
  return e;
}

TEST_F(CleanUp, DeletesByPolicyAndResult) {
  struct Case {
    unsigned policy;
    std::optional<std::int8_t> result;
    bool deleted;
  } cases[] = {
      {2, 0, true},  {2, 1, false},  {3, 5, true},   {3, -56, false},          {1, 0, false},
      {0, 0, false}, {3, -1, false}, {2, -1, false}, {3, std::nullopt, false}, {3, 127, true},
  };
  FileList files;
  int n = 0;
  for (const auto& c : cases) files.push_back(entry("f" + std::to_string(n++), c.policy, c.result));
  for (const auto& f : files) touch(f.name);
  clean_up_files(files, work());
  n = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(!fs::exists(m_dir / ("f" + std::to_string(n))), c.deleted)
        << "policy " << c.policy << " result " << (c.result ? int(*c.result) : 999);
    ++n;
  }
}

TEST_F(CleanUp, AFileThisRunDidNotRestoreIsNeverDeleted) {
  touch("mine.txt");
  FileEntry mine = entry("mine.txt", 3, 0);
  mine.restored = false;
  clean_up_files({mine}, work());
  EXPECT_TRUE(fs::exists(m_dir / "mine.txt"));
}

TEST_F(CleanUp, UsesTheBaseNameInTheWorkDirectory) {
  touch("hello.txt");
  fs::create_directories(m_dir / "sub");
  std::ofstream(m_dir / "sub" / "hello.txt") << "keep";
  clean_up_files({entry("sub\\hello.txt", 2, 0)}, work());
  EXPECT_FALSE(fs::exists(m_dir / "hello.txt"));
  EXPECT_TRUE(fs::exists(m_dir / "sub" / "hello.txt"));
}

TEST_F(CleanUp, RepeatedAndMissingNamesFailSilently) {
  touch("a.txt");
  clean_up_files({entry("a.txt", 2, 0), entry("a.txt", 2, 0), entry("gone.txt", 2, 0)}, work());
  EXPECT_FALSE(fs::exists(m_dir / "a.txt"));
}

TEST_F(CleanUp, NeverRemovesADirectoryOrFollowsALink) {
  fs::create_directories(m_dir / "dir");
  const fs::path outside = touch("target.txt");
  fs::create_directories(m_dir / "w");
  const bool linked = test_support::make_symbolic_link(outside, m_dir / "w" / "link.txt");
  fs::create_directories(m_dir / "w" / "dir");
  clean_up_files({entry("link.txt", 2, 0), entry("dir", 2, 0), entry("..", 2, 0), entry("", 2, 0)},
                 m_dir.string() + "/w/");
  EXPECT_TRUE(fs::exists(outside));
  if (linked) {
    EXPECT_FALSE(fs::is_symlink(m_dir / "w" / "link.txt"));
  }
  EXPECT_TRUE(fs::is_directory(m_dir / "w" / "dir"));
  EXPECT_TRUE(fs::is_directory(m_dir / "w"));
}

}  // namespace
}  // namespace vexlo

namespace vexlo {
namespace {

TEST_F(CleanUp, NeverDeletesTheLogTheConfigurationOrTheProgram) {
  const fs::path log = touch("log.txt");
  const fs::path cfg = touch("vexlo.cfg");
  touch("other.txt");
  clean_up_files({entry("log.txt", 2, 0), entry("VEXLO.CFG", 2, 0), entry("vexlo.cfg", 3, 1),
                  entry("other.txt", 2, 0)},
                 work(), {log.string(), cfg.string()});
  EXPECT_TRUE(fs::exists(log));
  EXPECT_TRUE(fs::exists(cfg));
  EXPECT_FALSE(fs::exists(m_dir / "other.txt"));
}

TEST_F(CleanUp, KeptFilesAreFoundUnderAnyPath) {
  const fs::path log = touch("log.txt");
  // Relative to the current directory, as a user gives it on the command line.
  const fs::path old = fs::current_path();
  fs::current_path(m_dir);
  clean_up_files({entry("log.txt", 2, 0)}, std::nullopt, {"./log.txt"});
  fs::current_path(old);
  EXPECT_TRUE(fs::exists(log));
}

}  // namespace
}  // namespace vexlo
