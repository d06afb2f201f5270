// vexlo on a host that writes carried names in UTF-8: every rule works on
// the Shift-JIS name, and only the paths it hands on and looks for are in
// UTF-8; a name that does not convert keeps its bytes.
#include <gtest/gtest.h>

#include "vexlo/command_select.h"
#include "vexlo/testing/fake_work_files.h"
#include "vexlo/testing/run_over_fakes.h"
#include "vexlo/work_guard.h"
#include "vexlo/work_path.h"

namespace vexlo {
namespace {

using testing::FakeWorkFiles;
using testing::stamp;

const platform::FileNames k_utf8(true);
const platform::FileNames k_bytes;
// "テスト" and "表" (second byte 0x5C) in Shift-JIS and in UTF-8.
const std::string k_test_sjis = "\x83\x65\x83\x58\x83\x67";
const std::string k_test_utf8 = "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";
const std::string k_table_sjis = "\x95\x5C";
const std::string k_table_utf8 = "\xE8\xA1\xA8";

TEST(Utf8Names, WorkPathsAreInTheHostsForm) {
  struct Case {
    std::string name, work_dir;
    const platform::FileNames& names;
    std::string path;
  } cases[] = {
      {k_test_sjis + ".TXT", "work/", k_utf8, "work/" + k_test_utf8 + ".TXT"},
      {k_test_sjis + ".TXT", "work/", k_bytes, "work/" + k_test_sjis + ".TXT"},
      // The base name is taken on the Shift-JIS bytes: 0x5C after a lead
      // byte is no separator, a one-byte "\" is.
      {"sub\\" + k_table_sjis + ".TXT", "w/", k_utf8, "w/" + k_table_utf8 + ".TXT"},
      {"-" + k_test_sjis, "", k_utf8, "./-" + k_test_utf8},
      {"x\xA0.DAT", "w/", k_utf8, "w/x\xA0.DAT"},  // no character: its bytes
  };
  for (const Case& c : cases) EXPECT_EQ(work_path(c.name, c.work_dir, c.names), c.path) << c.path;
}

TEST(Utf8Names, CommandsGetTheHostsPathWithOrWithoutTheExtension) {
  const RuleList rules = {{"txt", DEFAULT_OPTIONS, {"show", "$FILE$"}},
                          {"bin", DEFAULT_OPTIONS & ~OPT_WITH_EXT, {"run", "$FILE$"}}};
  struct Case {
    std::string name;
    std::vector<std::string> command;
  } cases[] = {
      {k_test_sjis + ".TXT", {"show", "w/" + k_test_utf8 + ".TXT"}},
      {k_test_sjis + ".BIN", {"run", "w/" + k_test_utf8}},
      {k_test_sjis + ".bin", {"run", "w/" + k_test_utf8}},
  };
  for (const Case& c : cases) {
    FileEntry entry{c.name};
    std::vector<std::string> command;
    testing::RunOverFakes fakes("w/", {}, k_utf8);
    fakes.run.active_rules = rules;
    select_command(fakes.run, entry, command);
    EXPECT_EQ(command, c.command) << c.name;
  }
  // The extension holds the byte that does not convert: the whole name
  // keeps its bytes, so does the name without the extension.
  RuleList any = {{"???", DEFAULT_OPTIONS & ~OPT_WITH_EXT, {"run", "$FILE$"}}};
  FileEntry odd{k_test_sjis + ".B\xA0"};
  std::vector<std::string> command;
  testing::RunOverFakes fakes("w/", {}, k_utf8);
  fakes.run.active_rules = any;
  select_command(fakes.run, odd, command);
  EXPECT_EQ(command, (std::vector<std::string>{"run", "w/" + k_test_sjis}));
}

// The guard finds a carried name's file under its UTF-8 name; an entry
// that takes the name on disk (another case) takes it in Shift-JIS.
TEST(Utf8Names, TheGuardLooksForTheHostsNames) {
  FakeWorkFiles files;
  WorkGuard guard(files, "w/", {}, k_utf8);
  guard.take_snapshot();
  files.directories["w/"] = {{k_test_utf8 + ".TXT", stamp(1)}, {"x\xA0.DAT", stamp(2)}};
  guard.note_restored();
  EXPECT_TRUE(guard.restored(k_test_sjis + ".TXT"));
  EXPECT_TRUE(guard.restored("x\xA0.DAT"));
  EXPECT_FALSE(guard.restored(k_table_sjis + ".TXT"));
  FileEntry entry{k_test_sjis + ".txt"};
  EXPECT_EQ(take_restored_file(entry, guard, true), NameFit::one);
  EXPECT_EQ(entry.name, k_test_sjis + ".TXT");
  FileList members;
  for (const std::string& name : {k_test_sjis + ".TXT", k_table_sjis + ".TXT"})
    members.push_back(FileEntry{name});
  EXPECT_EQ(guard.not_written(members, {}, files.directories["w/"]),
            std::vector<std::string>{k_table_sjis + ".TXT"});
}

}  // namespace
}  // namespace vexlo
