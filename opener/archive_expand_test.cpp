#include "opener/archive_expand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lha/testing/lzh_builder.h"
#include "tests/support/failing_allocator.h"
#include "opener/testing/fake_console.h"
#include "opener/testing/fake_runner.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;
using test_support::AllocationFailure;
using testing::FakeConsole;
using testing::FakeRunner;

// "ファイルがありません(;_;)" and CR LF, as the console must receive them.
const std::string k_no_file_line =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1(;_;)\r\n";

std::string archive_of(const std::vector<std::string>& names) {
  std::vector<lzh_build::Member> members;
  for (const auto& name : names) members.push_back({.name = name, .data = "data of " + name});
  return lzh_build::archive(members);
}

std::vector<std::string> names_of(const FileList& files) {
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.name);
  return names;
}

FileList list_of(const std::vector<std::string>& names) {
  FileList files;
  for (const auto& name : names) files.push_back(FileEntry{name});
  return files;
}

class ArchiveExpand : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("vexlo-expand-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(m_dir / name, std::ios::binary) << bytes;
  }
  bool exists(const std::string& name) const { return fs::exists(m_dir / name); }
  std::string work() const { return m_dir.string() + "/"; }

  fs::path m_dir;
  FakeRunner m_runner;
  FakeConsole m_console;
  RunStatus m_status = k_initial_run_status;
};

TEST_F(ArchiveExpand, RunsTheArchiverWithExactlyItsArguments) {
  struct Case {
    std::string name;
    std::optional<std::string> work_dir;
    std::vector<std::string> argv;
  } cases[] = {
      {"A.LZH", "/w/", {"lha", "e", "/w/A.LZH", "/w/"}},
      {"A.LZH", std::nullopt, {"lha", "e", "A.LZH"}},
      {"SUB\\B.LZH", "/w/", {"lha", "e", "/w/B.LZH", "/w/"}},
      {"../../C.lzh", std::nullopt, {"lha", "e", "C.lzh"}},
  };
  for (const auto& c : cases) {
    FakeRunner runner;
    EXPECT_FALSE(run_archiver(FileEntry{c.name}, c.work_dir, runner)) << c.name;
    ASSERT_EQ(runner.calls.size(), 1u) << c.name;
    EXPECT_EQ(runner.calls[0].mode, RunMode::wait) << c.name;
    EXPECT_EQ(runner.calls[0].argv, c.argv) << c.name;
  }
  for (const int result : {1, 255, -1, 0x0100, 0x018F}) {
    FakeRunner runner;
    runner.answer = [result](const auto&) { return result; };
    EXPECT_TRUE(run_archiver(FileEntry{"A.LZH"}, std::nullopt, runner)) << result;
  }
}

TEST_F(ArchiveExpand, ReadsTheMembersAndDeletesTheArchive) {
  put("A.LZH", archive_of({"ONE.TXT", "TWO.TXT"}));
  const FileList members = read_archive_members(FileEntry{"A.LZH"}, work(), m_runner, m_status);
  EXPECT_EQ(names_of(members), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
  for (const auto& m : members) {
    EXPECT_EQ(m.wait, 0) << m.name;
    EXPECT_FALSE(m.result) << m.name;
  }
  EXPECT_FALSE(exists("A.LZH"));
  EXPECT_EQ(m_status, k_initial_run_status);
}

TEST_F(ArchiveExpand, AFailedArchiverIsReportedAndTheArchiveStillReadAndDeleted) {
  put("A.LZH", archive_of({"ONE.TXT"}));
  m_runner.answer = [](const auto&) { return 2; };
  const FileList members = read_archive_members(FileEntry{"A.LZH"}, work(), m_runner, m_status);
  EXPECT_EQ(names_of(members), (std::vector<std::string>{"ONE.TXT"}));
  EXPECT_EQ(m_status, k_initial_run_status | RS_TOOL_FAILED);
  EXPECT_FALSE(exists("A.LZH"));
}

TEST_F(ArchiveExpand, AnArchiveThatCannotBeOpenedStaysAndGivesNothing) {
  fs::create_directory(m_dir / "D.LZH");
  for (const char* name : {"MISSING.LZH", "D.LZH"}) {
    RunStatus status = k_initial_run_status;
    EXPECT_TRUE(read_archive_members(FileEntry{name}, work(), m_runner, status).empty()) << name;
    EXPECT_EQ(status, k_initial_run_status | RS_OPEN_FAILED) << name;
  }
  EXPECT_TRUE(fs::is_directory(m_dir / "D.LZH"));
  EXPECT_EQ(m_runner.calls.size(), 2u) << "the archiver runs first in any case";
}

TEST_F(ArchiveExpand, RunningOutOfMemoryKeepsTheArchiveAndGivesNothing) {
  const std::string bytes = archive_of({"ONE.TXT", "TWO.TXT", "THREE.TXT"});
  bool succeeded = false;
  int failures = 0;
  for (long allowed = 0; allowed < 200 && !succeeded; ++allowed) {
    put("A.LZH", bytes);
    FakeRunner runner;
    RunStatus status = k_initial_run_status;
    FileList members;
    const FileEntry archive{"A.LZH"};
    const std::optional<std::string> dir = work();
    {
      AllocationFailure failure(allowed);
      members = read_archive_members(archive, dir, runner, status);
    }
    if (status & RS_NO_MEMORY) {
      ++failures;
      EXPECT_TRUE(members.empty()) << allowed;
      EXPECT_TRUE(exists("A.LZH")) << allowed;
      EXPECT_EQ(status, k_initial_run_status | RS_NO_MEMORY) << allowed;
    } else {
      succeeded = true;
      EXPECT_EQ(names_of(members), (std::vector<std::string>{"ONE.TXT", "TWO.TXT", "THREE.TXT"}));
      EXPECT_FALSE(exists("A.LZH"));
    }
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GE(failures, 4) << "failures while the archiver runs and while each member is listed";
}

TEST_F(ArchiveExpand, SplicesMembersInPlaceAtHeadMiddleAndEnd) {
  put("A.LZH", archive_of({"a1", "a2"}));
  put("M.lzh", archive_of({"m1", "m2", "m3"}));
  put("Z.Lzh", archive_of({"z1"}));
  FileList files = list_of({"A.LZH", "b.txt", "M.lzh", "c.txt", "Z.Lzh"});
  const std::size_t count = expand_archives(files, 5, work(), m_runner, m_console, m_status);
  EXPECT_EQ(names_of(files),
            (std::vector<std::string>{"a1", "a2", "b.txt", "m1", "m2", "m3", "c.txt", "z1"}));
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(m_console.output, "");
  EXPECT_EQ(m_status, k_initial_run_status);
  EXPECT_EQ(m_runner.calls.size(), 3u);
  for (const char* name : {"A.LZH", "M.lzh", "Z.Lzh"}) EXPECT_FALSE(exists(name)) << name;
}

TEST_F(ArchiveExpand, TheCountGrowsFromTheOneItIsGiven) {
  put("A.LZH", archive_of({"a1", "a2", "a3"}));
  FileList files = list_of({"A.LZH"});
  EXPECT_EQ(expand_archives(files, 10, work(), m_runner, m_console, m_status), 12u);
}

TEST_F(ArchiveExpand, OnlyExtensionsBeginningWithLzhInAnyCaseAreArchives) {
  struct Case {
    const char* name;
    bool archive;
  } cases[] = {
      {"a.lzh", true},      {"b.LZH", true},     {"c.LzH", true},
      {"d.lzhx", true},     {"e.lz", false},     {"lzh", false},
      {"f.lzh.txt", false}, {"g.txt.lzh", true}, {"DIR.LZH\\h.txt", false},
  };
  for (const auto& c : cases) {
    FakeRunner runner;
    FakeConsole console;
    RunStatus status = k_initial_run_status;
    FileList files = list_of({c.name});
    expand_archives(files, 1, work(), runner, console, status);
    EXPECT_EQ(runner.calls.size(), c.archive ? 1u : 0u) << c.name;
  }
}

TEST_F(ArchiveExpand, AnArchiveAmongTheMembersIsNotExpanded) {
  put("OUTER.LZH", archive_of({"INNER.LZH", "t.txt"}));
  put("INNER.LZH", archive_of({"deep.txt"}));
  FileList files = list_of({"OUTER.LZH"});
  EXPECT_EQ(expand_archives(files, 1, work(), m_runner, m_console, m_status), 2u);
  EXPECT_EQ(names_of(files), (std::vector<std::string>{"INNER.LZH", "t.txt"}));
  EXPECT_EQ(m_runner.calls.size(), 1u);
  EXPECT_TRUE(exists("INNER.LZH"));
}

TEST_F(ArchiveExpand, AnArchiveNamedTwiceCannotBeOpenedTheSecondTime) {
  put("A.LZH", archive_of({"a1", "a2"}));
  FileList files = list_of({"A.LZH", "b.txt", "A.LZH"});
  EXPECT_EQ(expand_archives(files, 3, work(), m_runner, m_console, m_status), 4u);
  EXPECT_EQ(names_of(files), (std::vector<std::string>{"a1", "a2", "b.txt", "A.LZH"}));
  EXPECT_EQ(m_status, k_initial_run_status | RS_OPEN_FAILED);
  EXPECT_EQ(m_console.output, "A.LZH" + k_no_file_line);
  EXPECT_EQ(m_runner.calls.size(), 2u);
}

TEST_F(ArchiveExpand, AnArchiveWithoutFileMembersStaysWithTheMessageAndIsDeleted) {
  put("EMPTY.LZH", std::string(1, '\0'));
  put("DIRS.LZH", lzh_build::archive({{.method = "-lhd-"}, {.level = 2, .method = "-lhd-"}}));
  put("JUNK.LZH", "this is no archive at all");
  FileList files = list_of({"EMPTY.LZH", "x.txt", "DIRS.LZH", "JUNK.LZH"});
  EXPECT_EQ(expand_archives(files, 4, work(), m_runner, m_console, m_status), 4u);
  EXPECT_EQ(names_of(files),
            (std::vector<std::string>{"EMPTY.LZH", "x.txt", "DIRS.LZH", "JUNK.LZH"}));
  EXPECT_EQ(m_console.output, "EMPTY.LZH" + k_no_file_line + "DIRS.LZH" + k_no_file_line +
                                  "JUNK.LZH" + k_no_file_line);
  EXPECT_EQ(m_status, k_initial_run_status);
  for (const char* name : {"EMPTY.LZH", "DIRS.LZH", "JUNK.LZH"}) EXPECT_FALSE(exists(name)) << name;
}

TEST_F(ArchiveExpand, TheMessageCarriesTheEntryNameByteForByte) {
  // A Shift-JIS name whose second byte is 0x5C, and a directory part: the
  // whole name is printed, the base name is the file.
  const std::string name = "\x95\x5C.LZH";  // "表.LZH"
  FileList files = list_of({"dir\\" + name});
  expand_archives(files, 1, work(), m_runner, m_console, m_status);
  EXPECT_EQ(m_console.output, "dir\\\x95\x5C.LZH" + k_no_file_line);
  ASSERT_EQ(m_runner.calls.size(), 1u);
  EXPECT_EQ(m_runner.calls[0].argv[2], work() + name);
}

TEST_F(ArchiveExpand, MemoryRunningOutLeavesTheArchiveEntryWithTheMessage) {
  put("A.LZH", archive_of({"a1", "a2"}));
  FileList files = list_of({"x.txt", "A.LZH"});
  m_console.output.reserve(4096);  // the fake console's own text must not run out
  std::size_t count;
  const std::optional<std::string> dir = work();
  {
    AllocationFailure failure(2);
    count = expand_archives(files, 2, dir, m_runner, m_console, m_status);
  }
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(names_of(files), (std::vector<std::string>{"x.txt", "A.LZH"}));
  EXPECT_EQ(m_status, k_initial_run_status | RS_NO_MEMORY);
  EXPECT_EQ(m_console.output, "A.LZH" + k_no_file_line);
  EXPECT_TRUE(exists("A.LZH"));
}

}  // namespace
}  // namespace vexlo
