#include "vexlo/work_guard.h"

#include <gtest/gtest.h>

#include "vexlo/testing/fake_work_files.h"

namespace vexlo {
namespace {

using testing::FakeWorkFiles;
using testing::stamp;

TEST(WorkGuard, ChangedFilesAreNewOrStampedDifferently) {
  platform::FileStamp later_ctime = stamp(3);
  later_ctime.changed_nanoseconds = 1;
  const platform::DirectoryListing before{{"same", stamp(1)},  {"touched", stamp(2)},
                                          {"ctime", stamp(3)}, {"gone", stamp(4)},
                                          {"grown", stamp(5)}, {"replaced", stamp(6)}};
  const platform::DirectoryListing after{{"same", stamp(1)},     {"touched", stamp(2, 1)},
                                         {"ctime", later_ctime}, {"grown", stamp(5, 0, 2)},
                                         {"replaced", stamp(7)}, {"new", stamp(8)}};
  EXPECT_EQ(changed_files(before, after),
            (std::set<std::string>{"touched", "ctime", "grown", "replaced", "new"}));
}

TEST(WorkGuard, TheWorkPlaceSplitsThePrefixAtItsLastSlash) {
  struct Case {
    std::optional<std::string> work_dir;
    std::string directory, name_prefix;
  } cases[] = {
      {std::nullopt, "", ""}, {"work/", "work/", ""},     {"work/x-", "work/", "x-"},
      {"x-", "", "x-"},       {"/a/b/c/", "/a/b/c/", ""}, {"w\\", "", "w\\"},
      {"/", "/", ""},
  };
  for (const auto& c : cases) {
    const WorkPlace place = work_place(c.work_dir);
    EXPECT_EQ(place.directory, c.directory) << c.work_dir.value_or("(none)");
    EXPECT_EQ(place.name_prefix, c.name_prefix) << c.work_dir.value_or("(none)");
  }
  // Where "\" and ":" end a directory too; a second byte 0x5C does not.
  struct HostCase {
    std::string work_dir, directory, name_prefix;
  } host_cases[] = {
      {"w\\", "w\\", ""},
      {"C:x-", "C:", "x-"},
      {"a\\b/c\\x-", "a\\b/c\\", "x-"},
      {"\x83\x5C", "", "\x83\x5C"},
  };
  for (const auto& c : host_cases) {
    const WorkPlace place = work_place(c.work_dir, "\\:");
    EXPECT_EQ(place.directory, c.directory) << c.work_dir;
    EXPECT_EQ(place.name_prefix, c.name_prefix) << c.work_dir;
  }
}

TEST(WorkGuard, RestoredMeansNewOrChangedSinceTheSnapshotUnderThePrefix) {
  FakeWorkFiles files;
  files.directories["work/"] = {
      {"x-OLD.TXT", stamp(1)}, {"x-SAME.TXT", stamp(2)}, {"B.TXT", stamp(3)}};
  WorkGuard guard(files, "work/x-", {});
  guard.take_snapshot();
  files.directories["work/"] = {{"x-OLD.TXT", stamp(1, 5)},
                                {"x-SAME.TXT", stamp(2)},
                                {"x-NEW.TXT", stamp(9)},
                                {"C.TXT", stamp(10)}};
  guard.note_restored();
  files.directories["work/"].erase("x-NEW.TXT");  // read and deleted, like an archive
  guard.note_restored();
  struct Case {
    const char* name;
    bool restored;
  } cases[] = {
      {"OLD.TXT", true},      {"dir\\OLD.TXT", true}, {"NEW.TXT", true}, {"SAME.TXT", false},
      {"C.TXT", false},       {"x-NEW.TXT", false},   {"..", false},     {"", false},
      {"../../NEW.TXT", true}};
  for (const auto& c : cases) EXPECT_EQ(guard.restored(c.name), c.restored) << c.name;
  EXPECT_EQ(files.listed, (std::vector<std::string>{"work/", "work/", "work/"}));
}

TEST(WorkGuard, NotWrittenNamesTheMembersTheProgramLeftAlone) {
  FakeWorkFiles files;
  WorkGuard guard(files, "w/", {});
  const platform::DirectoryListing before{{"A", stamp(1)}, {"B", stamp(2)}};
  const platform::DirectoryListing after{{"A", stamp(11)}, {"B", stamp(2)}, {"C", stamp(3)}};
  FileList members;
  for (const char* name : {"A", "B", "C", "D", "."}) members.push_back(FileEntry{name});
  EXPECT_EQ(guard.not_written(members, before, after), (std::vector<std::string>{"B", "D"}));
}

TEST(WorkGuard, ProtectedFilesAreToldByTheirIdentityUnderAnyPath) {
  FakeWorkFiles files;
  files.identities = {{"log.txt", {1, 10}},
                      {"prog/vexlo.cfg", {1, 11}},
                      {"work/LOG.TXT", {1, 10}},  // a link or a second name of the log
                      {"work/CFG", {1, 11}},
                      {"work/OTHER", {1, 12}}};
  WorkGuard guard(files, "work/", {"log.txt", "prog/vexlo.cfg", "prog/missing"});
  EXPECT_TRUE(guard.is_protected("work/LOG.TXT"));
  EXPECT_FALSE(guard.is_protected("work/OTHER"));
  EXPECT_FALSE(guard.is_protected("work/none"));
  FileList names;
  for (const char* name : {"..", "OTHER", "sub/CFG", "LOG.TXT"}) names.push_back(FileEntry{name});
  EXPECT_EQ(guard.first_on_protected(names), std::optional<std::string>("sub/CFG"));

  // A protected file whose stamp changes during the run (a hard link made
  // to it elsewhere changes its change time) is still no restored file.
  guard.take_snapshot();
  platform::FileStamp linked = stamp(10);
  linked.changed_nanoseconds = 5;
  files.directories["work/"] = {{"LOG.TXT", linked}, {"NEW.TXT", stamp(13)}};
  guard.note_restored();
  EXPECT_FALSE(guard.restored("LOG.TXT"));
  EXPECT_TRUE(guard.restored("NEW.TXT"));
}

// A protected path that names nothing yet is told by its place: the work
// directory that it would be in (whatever path names that directory) and
// its name there, in any case where the host takes names so.
TEST(WorkGuard, AProtectedPathThatNamesNothingYetIsToldByItsPlace) {
  struct Case {
    const char* what;
    std::optional<std::string> work_dir;
    bool fold_case;
    const char* name;
    bool refused;
  } cases[] = {
      {"the directory under another path", "./prog/", false, "vexlo.cfg", true},
      {"a prefix that makes the name", "prog/vex", false, "lo.cfg", true},
      {"another name there", "prog/", false, "other.cfg", false},
      {"another case", "prog/", false, "VEXLO.CFG", false},
      {"another case where the host takes names so", "prog/", true, "VEXLO.CFG", true},
      {"another directory", "work/", false, "vexlo.cfg", false},
      {"the current directory", std::nullopt, false, "ish.exe", true},
  };
  for (const auto& c : cases) {
    FakeWorkFiles files;
    files.fold_case = c.fold_case;
    files.identities = {{"prog/", {1, 20}},
                        {"./prog/", {1, 20}},
                        {"work/", {1, 21}},
                        {"/p/", {1, 22}},
                        {".", {1, 22}}};
    WorkGuard guard(files, c.work_dir, {"prog/vexlo.cfg", "/p/ish.exe"});
    FileList names;
    names.push_back(FileEntry{"OK.TXT"});
    names.push_back(FileEntry{c.name});
    EXPECT_EQ(guard.first_on_protected(names),
              c.refused ? std::optional<std::string>(c.name) : std::nullopt)
        << c.what;
  }
}

// A protected file in the work directory whose stamp moves during the run
// (a link made to the program elsewhere changes its ctime) was not
// restored by the run: no program started for extraction may land a file
// there.
TEST(WorkGuard, AProtectedFileIsNeverRestored) {
  FakeWorkFiles files;
  files.identities = {{"prog/vexlo", {1, 20}}};
  files.directories["prog/"] = {{"vexlo", stamp(20)}, {"NOTE.TXT", stamp(21)}};
  WorkGuard guard(files, "prog/", {"prog/vexlo"});
  guard.take_snapshot();
  files.directories["prog/"] = {{"vexlo", stamp(20, 7)}, {"NOTE.TXT", stamp(21, 7)}};
  guard.note_restored();
  EXPECT_FALSE(guard.restored("vexlo"));
  EXPECT_TRUE(guard.restored("NOTE.TXT"));
}

// Names looked up without regard to case: the exact name first, then the
// one name that differs only in its one-byte letters, as it is on disk.
TEST(WorkGuard, NamesInAnyCaseFindTheOneRestoredFileAsItIsOnDisk) {
  FakeWorkFiles files;
  WorkGuard guard(files, "w/", {});
  guard.take_snapshot();
  files.directories["w/"] = {{"A.TXT", stamp(1)},
                             {"Readme.Doc", stamp(2)},
                             {"two.txt", stamp(3)},
                             {"TWO.TXT", stamp(4)},
                             {"\x83\x41.TXT", stamp(5)}};
  guard.note_restored();
  struct Case {
    const char* name;
    bool any_case;
    NameFit fit;
    std::string on_disk;
  } cases[] = {
      {"A.TXT", false, NameFit::one, "A.TXT"},
      {"a.txt", false, NameFit::none, ""},
      {"a.txt", true, NameFit::one, "A.TXT"},
      {"sub\\a.TxT", true, NameFit::one, "A.TXT"},
      {"README.DOC", true, NameFit::one, "Readme.Doc"},
      {"two.txt", true, NameFit::one, "two.txt"},
      {"Two.Txt", true, NameFit::several, ""},
      {"\x83\x61.txt", true, NameFit::none, ""},  // a second byte is no letter
      {"\x83\x41.txt", true, NameFit::one, "\x83\x41.TXT"},
      {"B.TXT", true, NameFit::none, ""},
      {"..", true, NameFit::none, ""},
  };
  for (const auto& c : cases) {
    const NameMatch match = guard.find_restored(c.name, c.any_case);
    EXPECT_EQ(match.fit, c.fit) << c.name;
    EXPECT_EQ(match.name, c.on_disk) << c.name;
  }
  FileEntry entry{"sub\\readme.doc"};
  EXPECT_EQ(take_restored_file(entry, guard, true), NameFit::one);
  EXPECT_TRUE(entry.restored);
  EXPECT_EQ(entry.name, "Readme.Doc") << "the entry takes the name on disk";
  FileEntry withheld{"A.TXT"};
  withheld.withheld = true;
  EXPECT_EQ(take_restored_file(withheld, guard, true), NameFit::none);
  EXPECT_FALSE(withheld.restored);
}

// Where the host takes names in any case, so does every lookup of a
// work-directory name: the prefix's text, the restored files, the members
// a program wrote.
TEST(WorkGuard, AHostThatTakesNamesInAnyCaseLooksThemUpSo) {
  FakeWorkFiles files;
  files.fold_case = true;
  WorkGuard guard(files, "w/x-", {});
  guard.take_snapshot();
  files.directories["w/"] = {{"X-QORVET.EXE", stamp(1)}, {"x-a.txt", stamp(2)}};
  guard.note_restored();
  EXPECT_TRUE(guard.restored("qorvet.exe"));
  EXPECT_TRUE(guard.restored("A.TXT"));
  EXPECT_FALSE(guard.restored("B.TXT"));
  FileEntry entry{"a.TXT"};
  EXPECT_EQ(take_restored_file(entry, guard, false), NameFit::one);
  EXPECT_EQ(entry.name, "a.txt");

  const platform::DirectoryListing before;
  const platform::DirectoryListing after{{"x-ONE.TXT", stamp(1)}};
  FileList members;
  for (const char* name : {"one.txt", "two.txt"}) members.push_back(FileEntry{name});
  EXPECT_EQ(guard.not_written(members, before, after), std::vector<std::string>{"two.txt"});
}

TEST(WorkGuard, WithoutAWorkDirectoryTheCurrentDirectoryIsListed) {
  FakeWorkFiles files;
  WorkGuard guard(files, std::nullopt, {});
  guard.take_snapshot();
  files.directories[""] = {{"-dash.txt", stamp(1)}};
  guard.note_restored();
  EXPECT_TRUE(guard.restored("-dash.txt"));
  EXPECT_EQ(files.listed, (std::vector<std::string>{"", ""}));
}

}  // namespace
}  // namespace vexlo
