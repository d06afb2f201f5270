#include "vexlo/archive_expand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "lzh/testing/lzh_builder.h"
#include "names/paths.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/host_path.h"
#include "tests/support/scratch_directory.h"
#include "vexlo/report_lines.h"
#include "vexlo/testing/fake_console.h"
#include "vexlo/testing/fake_runner.h"
#include "vexlo/testing/run_over_fakes.h"
#include "vexlo/work_guard.h"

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

// Writes `bytes` the way the archiver does: a new file renamed into place.
void write_in_place(const fs::path& path, const std::string& bytes) {
  const fs::path part = path.string() + ".part";
  std::ofstream(part, std::ios::binary) << bytes;
  fs::rename(part, path);
}

// The work directory starts empty and its snapshot is taken at once; every
// file the test puts there before its first note counts as restored. The
// "lha" of the runner writes the members recorded for the archive it is
// given (all of them unless told otherwise).
class ArchiveExpand : public ::testing::Test {
 protected:
  void SetUp() override {
    m_guard.take_snapshot();
    m_runner.answer = [this](const testing::RecordedRun& call) { return extract(call); };
  }

  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(m_dir / test_support::host_path(name), std::ios::binary) << bytes;
  }
  // An archive of `members` that "lha" extracts; noted as restored.
  void put_archive(const std::string& name, const std::vector<std::string>& members) {
    put(name, archive_of(members));
    m_contents[name] = members;
    m_guard.note_restored();
  }
  bool exists(const std::string& name) const {
    return fs::exists(m_dir / test_support::host_path(name));
  }
  std::string work() const { return m_dir.string() + "/"; }

  int extract(const testing::RecordedRun& call) {
    if (call.argv.size() < 3) return 0;
    const std::string archive = fs::path(call.argv[2]).filename().string();
    for (const std::string& member : m_contents[archive]) {
      if (!m_left_out.count(member)) write_in_place(m_dir / member, "data of " + member);
    }
    return m_lha_result;
  }

  // The run's file list, made of `names`.
  FileList& run_files(const std::vector<std::string>& names) {
    m_fakes.run.file_list = list_of(names);
    return m_fakes.run.file_list;
  }

  test_support::ScratchDirectory m_scratch{"vexlo-expand"};
  fs::path m_dir = m_scratch.path();
  testing::RunOverFakes m_fakes{m_dir.string() + "/"};
  vexlo::Run& m_run = m_fakes.run;
  FakeRunner& m_runner = m_fakes.runner;
  FakeConsole& m_console = m_fakes.console;
  RunStatus& m_status = m_run.status;
  WorkGuard& m_guard = m_run.guard;
  std::map<std::string, std::vector<std::string>> m_contents;
  std::set<std::string> m_left_out;
  int m_lha_result = 0;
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
  put_archive("A.LZH", {"ONE.TXT", "TWO.TXT"});
  const FileList members = read_archive_members(m_run, FileEntry{"A.LZH"});
  EXPECT_EQ(names_of(members), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
  for (const auto& m : members) {
    EXPECT_EQ(m.wait, 0) << m.name;
    EXPECT_FALSE(m.result) << m.name;
    EXPECT_EQ(m.origin, EntryOrigin::archive) << m.name;
  }
  EXPECT_FALSE(exists("A.LZH"));
  EXPECT_EQ(m_status, k_initial_run_status);
  EXPECT_TRUE(m_console.reports.empty());
}

// The archive file is deleted only when nothing is lost: lha's result was 0
// and it wrote every member. Otherwise the archive stays and the members
// are listed all the same (those written get their commands).
TEST_F(ArchiveExpand, AnArchiveNotFullyExtractedIsKept) {
  struct Case {
    const char* what;
    int result;
    std::set<std::string> left_out;
    bool older_copy;  // an older TWO.TXT lies in the work directory before lha runs
    std::vector<std::string> reports;
  } cases[] = {
      {"lha failed", 2, {}, false, {report::archive_kept("A.LZH")}},
      {"lha wrote nothing but exited 0",
       0,
       {"ONE.TXT", "TWO.TXT"},
       false,
       {report::left_out("ONE.TXT", "A.LZH"), report::left_out("TWO.TXT", "A.LZH"),
        report::archive_kept("A.LZH")}},
      {"one member left out, its older copy stays",
       0,
       {"TWO.TXT"},
       true,
       {report::left_out("TWO.TXT", "A.LZH"), report::archive_kept("A.LZH")}},
  };
  for (const auto& c : cases) {
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    m_guard.take_snapshot();
    if (c.older_copy) put("TWO.TXT", "older");
    put_archive("A.LZH", {"ONE.TXT", "TWO.TXT"});
    m_left_out = c.left_out;
    m_lha_result = c.result;
    m_console.reports.clear();
    const RunStatus& status = m_status = k_initial_run_status;
    const FileList members = read_archive_members(m_run, FileEntry{"A.LZH"});
    EXPECT_EQ(names_of(members), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"})) << c.what;
    EXPECT_EQ(status, k_initial_run_status | RS_TOOL_FAILED) << c.what;
    EXPECT_TRUE(exists("A.LZH")) << c.what;
    EXPECT_EQ(m_console.reports, c.reports) << c.what;
  }
}

TEST_F(ArchiveExpand, AMemberOnAProtectedFileKeepsTheArchiverFromStarting) {
  put("PROG.CFG", "the configuration");
  testing::RunOverFakes fakes(work(), {(m_dir / "PROG.CFG").string()});
  vexlo::Run& run = fakes.run;
  run.guard.take_snapshot();
  put_archive("A.LZH", {"ONE.TXT", "sub\\PROG.CFG"});
  run.guard.note_restored();
  // The members take the archive's place as those of any archive that
  // could be read, but none of them is this run's: none gets a command.
  run.file_list = list_of({"x.txt", "A.LZH"});
  EXPECT_EQ(expand_archives(run, 2), 3u);
  EXPECT_EQ(names_of(run.file_list),
            (std::vector<std::string>{"x.txt", "ONE.TXT", "sub\\PROG.CFG"}));
  for (const FileEntry& entry : run.file_list) {
    EXPECT_EQ(entry.withheld, entry.name != "x.txt") << entry.name;
  }
  EXPECT_EQ(fakes.console.output, "") << "the archive's members could be read";
  EXPECT_TRUE(fakes.runner.calls.empty());
  EXPECT_EQ(run.status, k_initial_run_status | RS_TOOL_FAILED);
  EXPECT_TRUE(exists("A.LZH"));
  EXPECT_EQ(fakes.console.reports,
            std::vector<std::string>{report::refused("lha", "sub\\PROG.CFG")});
}

TEST_F(ArchiveExpand, AnArchiveThatCannotBeOpenedStaysAndGivesNothing) {
  fs::create_directory(m_dir / "D.LZH");
  for (const char* name : {"MISSING.LZH", "D.LZH"}) {
    const RunStatus& status = m_status = k_initial_run_status;
    EXPECT_TRUE(read_archive_members(m_run, FileEntry{name}).empty()) << name;
    EXPECT_EQ(status, k_initial_run_status | RS_OPEN_FAILED) << name;
  }
  EXPECT_TRUE(fs::is_directory(m_dir / "D.LZH"));
  EXPECT_TRUE(m_runner.calls.empty()) << "members that cannot be read cannot be checked";
}

TEST_F(ArchiveExpand, RunningOutOfMemoryKeepsTheArchiveAndGivesNothing) {
  const std::vector<std::string> names{"ONE.TXT", "TWO.TXT", "THREE.TXT"};
  const std::string bytes = archive_of(names);
  // The archiver writes with the C library's files alone, which take no
  // memory through operator new, so that only the run's own allocations
  // can fail. What an earlier round left under a member's name goes first,
  // as not every host renames over a file.
  std::vector<std::pair<std::string, std::string>> targets;
  for (const auto& name : names)
    targets.emplace_back((m_dir / name).string(), (m_dir / name).string() + ".part");
  const auto write_members = [&targets](const testing::RecordedRun&) {
    for (const auto& [path, part] : targets) {
      if (std::FILE* file = std::fopen(part.c_str(), "wb")) {
        std::fwrite("data", 1, 4, file);
        std::fclose(file);
        std::remove(path.c_str());
        std::rename(part.c_str(), path.c_str());
      }
    }
    return 0;
  };
  bool succeeded = false;
  int failures = 0;
  m_runner.calls.reserve(4);
  m_runner.answer = write_members;
  for (long allowed = 0; allowed < 400 && !succeeded; ++allowed) {
    put("A.LZH", bytes);
    m_runner.calls.clear();
    const RunStatus& status = m_status = k_initial_run_status;
    FileList members;
    const FileEntry archive{"A.LZH"};
    {
      AllocationFailure failure(allowed);
      members = read_archive_members(m_run, archive);
    }
    if (status & RS_NO_MEMORY) {
      ++failures;
      EXPECT_TRUE(members.empty()) << allowed;
      EXPECT_TRUE(exists("A.LZH")) << allowed;
      EXPECT_EQ(status, k_initial_run_status | RS_NO_MEMORY) << allowed;
    } else {
      succeeded = true;
      EXPECT_EQ(names_of(members), names);
      EXPECT_FALSE(exists("A.LZH"));
      EXPECT_EQ(status, k_initial_run_status);
    }
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GE(failures, 4) << "failures while each member is listed and while the archiver runs";
}

TEST_F(ArchiveExpand, SplicesMembersInPlaceAtHeadMiddleAndEnd) {
  put_archive("A.LZH", {"a1", "a2"});
  put_archive("M.lzh", {"m1", "m2", "m3"});
  put_archive("Z.Lzh", {"z1"});
  FileList& files = run_files({"A.LZH", "b.txt", "M.lzh", "c.txt", "Z.Lzh"});
  const std::size_t count = expand_archives(m_run, 5);
  EXPECT_EQ(names_of(files),
            (std::vector<std::string>{"a1", "a2", "b.txt", "m1", "m2", "m3", "c.txt", "z1"}));
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(m_console.output, "");
  EXPECT_EQ(m_status, k_initial_run_status);
  EXPECT_EQ(m_runner.calls.size(), 3u);
  for (const char* name : {"A.LZH", "M.lzh", "Z.Lzh"}) EXPECT_FALSE(exists(name)) << name;
}

// The host's file system, counting how often a directory is read.
class CountingWorkFiles final : public platform::WorkFiles {
 public:
  int listings = 0;
  int directory_reads = 0;  // may_name_any
  platform::DirectoryListing list_regular_files(const std::string& directory) override {
    ++listings;
    return host().list_regular_files(directory);
  }
  std::optional<platform::FileStamp> regular_file(const std::string& directory,
                                                  const std::string& name) override {
    return host().regular_file(directory, name);
  }
  std::optional<platform::FileIdentity> identity(const std::string& path) override {
    return host().identity(path);
  }
  bool may_name_any(const std::string& directory,
                    const std::vector<platform::FileIdentity>& files) override {
    ++directory_reads;
    return host().may_name_any(directory, files);
  }
  std::string_view directory_separators() const override {
    return platform::host_work_files().directory_separators();
  }
  bool names_fold_case() const override { return platform::host_work_files().names_fold_case(); }

 private:
  static platform::WorkFiles& host() { return platform::host_work_files(); }
};

// However many archives there are, the work directory is not read again
// for each: what lha wrote is told by the members' names alone, so the
// stage stays linear in the archives of a log. The guarantees hold: a
// member lha left out, and one that only an earlier archive wrote, are
// told; the rest are this run's.
TEST_F(ArchiveExpand, TheWorkDirectoryIsNotReadAgainPerArchive) {
  CountingWorkFiles counting;
  testing::RunOverFakes fakes(work(), {(m_dir / "LOG.TXT").string()}, platform::FileNames(),
                              counting);
  vexlo::Run& run = fakes.run;
  WorkGuard& guard = run.guard;
  put("LOG.TXT", "the log");
  guard.take_snapshot();
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "A" + std::to_string(i) + ".LZH";
    put(name, archive_of({"M" + std::to_string(i) + ".TXT"}));
    m_contents[name] = {"M" + std::to_string(i) + ".TXT"};
    names.push_back(name);
  }
  put("LAST.LZH", archive_of({"M0.TXT", "GONE.TXT"}));
  m_contents["LAST.LZH"] = {"M0.TXT", "GONE.TXT"};
  names.push_back("LAST.LZH");
  m_left_out = {"GONE.TXT"};
  // As the real lha does, nothing that stands is written over.
  fakes.runner.answer = [this](const testing::RecordedRun& call) {
    for (const std::string& member : m_contents[fs::path(call.argv[2]).filename().string()]) {
      if (!m_left_out.count(member) && !exists(member))
        write_in_place(m_dir / member, "data of " + member);
    }
    return 0;
  };
  guard.note_restored();
  const int listed_before = counting.listings;
  const FileList& files = run.file_list = list_of(names);
  EXPECT_EQ(expand_archives(run, names.size()), 22u);
  EXPECT_EQ(counting.listings, listed_before) << "no listing of the directory per archive";
  EXPECT_LE(counting.directory_reads, 1) << "the directory read once for protected names at most";
  EXPECT_EQ(fakes.runner.calls.size(), 21u);
  EXPECT_EQ(fakes.console.reports,
            (std::vector<std::string>{report::left_out("M0.TXT", "LAST.LZH"),
                                      report::left_out("GONE.TXT", "LAST.LZH"),
                                      report::archive_kept("LAST.LZH")}));
  EXPECT_EQ(run.status, k_initial_run_status | RS_TOOL_FAILED);
  EXPECT_TRUE(exists("LAST.LZH"));
  EXPECT_FALSE(exists("A19.LZH"));
  std::vector<bool> withheld;
  for (const FileEntry& entry : files) withheld.push_back(entry.withheld);
  std::vector<bool> wanted(20, false);
  wanted.insert(wanted.end(), {true, true});
  EXPECT_EQ(withheld, wanted) << "only the members of the last archive that it did not write";
}

TEST_F(ArchiveExpand, TheCountGrowsFromTheOneItIsGiven) {
  put_archive("A.LZH", {"a1", "a2", "a3"});
  run_files({"A.LZH"});
  EXPECT_EQ(expand_archives(m_run, 10), 12u);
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
  for (const auto& c : cases) put_archive(std::string(names::base_name(c.name)), {"m"});
  m_runner.answer = {};  // lha writes nothing
  for (const auto& c : cases) {
    m_runner.calls.clear();
    run_files({c.name});
    expand_archives(m_run, 1);
    EXPECT_EQ(m_runner.calls.size(), c.archive ? 1u : 0u) << c.name;
  }
}

// An archive that was in the work directory before the run (or that the
// run rewrote nowhere) is the user's: not read, not extracted, not deleted.
TEST_F(ArchiveExpand, AnArchiveNotRestoredInThisRunIsLeftAlone) {
  put("MINE.LZH", archive_of({"a1"}));
  m_guard.take_snapshot();
  put_archive("NEW.LZH", {"n1"});
  FileList& files = run_files({"MINE.LZH", "NEW.LZH"});
  EXPECT_EQ(expand_archives(m_run, 2), 2u);
  EXPECT_EQ(names_of(files), (std::vector<std::string>{"MINE.LZH", "n1"}));
  EXPECT_EQ(m_console.output, "MINE.LZH" + k_no_file_line);
  ASSERT_EQ(m_runner.calls.size(), 1u);
  EXPECT_EQ(m_runner.calls[0].argv[2], work() + "NEW.LZH");
  EXPECT_TRUE(exists("MINE.LZH"));
  EXPECT_FALSE(exists("a1"));
  EXPECT_EQ(m_status, k_initial_run_status);
}

TEST_F(ArchiveExpand, AnArchiveAmongTheMembersIsNotExpanded) {
  put_archive("OUTER.LZH", {"INNER.LZH", "t.txt"});
  FileList& files = run_files({"OUTER.LZH"});
  EXPECT_EQ(expand_archives(m_run, 1), 2u);
  EXPECT_EQ(names_of(files), (std::vector<std::string>{"INNER.LZH", "t.txt"}));
  EXPECT_EQ(m_runner.calls.size(), 1u);
  EXPECT_TRUE(exists("INNER.LZH"));
}

TEST_F(ArchiveExpand, AnArchiveNamedTwiceCannotBeOpenedTheSecondTime) {
  put_archive("A.LZH", {"a1", "a2"});
  FileList& files = run_files({"A.LZH", "b.txt", "A.LZH"});
  EXPECT_EQ(expand_archives(m_run, 3), 4u);
  EXPECT_EQ(names_of(files), (std::vector<std::string>{"a1", "a2", "b.txt", "A.LZH"}));
  EXPECT_EQ(m_status, k_initial_run_status | RS_OPEN_FAILED);
  EXPECT_EQ(m_console.output, "A.LZH" + k_no_file_line);
  EXPECT_EQ(m_runner.calls.size(), 1u);
}

TEST_F(ArchiveExpand, AnArchiveWithoutFileMembersStaysWithTheMessageAndIsDeleted) {
  put("EMPTY.LZH", std::string(1, '\0'));
  put("DIRS.LZH", lzh_build::archive({{.method = "-lhd-"}, {.level = 2, .method = "-lhd-"}}));
  put("JUNK.LZH", "this is no archive at all");
  m_guard.note_restored();
  FileList& files = run_files({"EMPTY.LZH", "x.txt", "DIRS.LZH", "JUNK.LZH"});
  EXPECT_EQ(expand_archives(m_run, 4), 4u);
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
  put(name, "");
  m_guard.note_restored();
  run_files({"dir\\" + name});
  expand_archives(m_run, 1);
  EXPECT_EQ(m_console.output, "dir\\\x95\x5C.LZH" + k_no_file_line);
  ASSERT_EQ(m_runner.calls.size(), 1u);
  EXPECT_EQ(m_runner.calls[0].argv[2], work() + name);
}

TEST_F(ArchiveExpand, MemoryRunningOutLeavesTheArchiveEntryWithTheMessage) {
  put_archive("A.LZH", {"a1", "a2"});
  FileList& files = run_files({"x.txt", "A.LZH"});
  m_console.output.reserve(4096);  // the fake console's own text must not run out
  std::size_t count;
  {
    AllocationFailure failure(2);
    count = expand_archives(m_run, 2);
  }
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(names_of(files), (std::vector<std::string>{"x.txt", "A.LZH"}));
  EXPECT_EQ(m_status, k_initial_run_status | RS_NO_MEMORY);
  EXPECT_EQ(m_console.output, "A.LZH" + k_no_file_line);
  EXPECT_TRUE(exists("A.LZH"));
}

}  // namespace
}  // namespace vexlo
