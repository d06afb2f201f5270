#include "vexlo/run_program.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vexlo/testing/fake_console.h"

namespace vexlo {
namespace {

using Strings = std::vector<std::string>;

std::string describe(const Strings& items) {
  std::string text = "{";
  for (const std::string& item : items) text += "\"" + item + "\" ";
  return text + "}";
}

TEST(CommandTail, BuildsOneBlankBeforeEachArgument) {
  struct Case {
    const char* what;
    Strings argv;
    std::optional<std::string> tail;
  };
  const std::string a125(125, 'a');
  const std::string a126(126, 'a');
  const Case cases[] = {
      {"no entries at all", {}, ""},
      {"program only", {"prog"}, ""},
      {"three arguments", {"prog", "a", "bc", "def"}, " a bc def"},
      {"blanks inside an argument stay", {"prog", "a b", "c"}, " a b c"},
      {"an empty argument adds its blank", {"prog", "", "x"}, "  x"},
      {"an empty last argument", {"prog", "x", ""}, " x "},
      {"trailing line feed removed", {"prog", "x\n"}, " x"},
      {"every trailing line feed removed", {"prog", "x\n\n\n"}, " x"},
      {"line feeds spread over the last arguments", {"prog", "x\n", "\n"}, " x\n "},
      {"an inner line feed stays", {"prog", "a\n", "b"}, " a\n b"},
      {"a carriage return stays", {"prog", "x\r\n"}, " x\r"},
      {"exactly 126 characters", {"prog", a125}, " " + a125},
      {"127 characters", {"prog", a126}, std::nullopt},
      {"126 once the line feeds are gone", {"prog", a125 + "\n\n"}, " " + a125},
      {"three lengths plus 3 at 126",
       {"prog", std::string(40, 'p'), std::string(40, 'q'), std::string(43, 'r')},
       " " + std::string(40, 'p') + " " + std::string(40, 'q') + " " + std::string(43, 'r')},
      {"three lengths plus 3 at 127",
       {"prog", std::string(40, 'p'), std::string(40, 'q'), std::string(44, 'r')},
       std::nullopt},
      {"many empty arguments past the limit", Strings(128, ""), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_command_tail(c.argv), c.tail) << c.what;
  }
}

TEST(CommandTail, ProgramGetsEachArgumentWhole) {
  struct Case {
    const char* what;
    Strings argv;
    Strings args;
  };
  const Case cases[] = {
      {"no entries at all", {}, {}},
      {"program only", {"prog"}, {}},
      {"plain words", {"prog", "a", "bc"}, {"a", "bc"}},
      {"a blank inside a file name stays inside",
       {"prog", "w/Long Filename.txt"},
       {"w/Long Filename.txt"}},
      {"tabs and quotes are ordinary characters", {"prog", "\"a\tb\""}, {"\"a\tb\""}},
      {"empty arguments are left out", {"prog", "", "x", ""}, {"x"}},
      {"line feeds end the last argument", {"prog", "a", "x\n\n"}, {"a", "x"}},
      {"a line feed argument at the end vanishes", {"prog", "x\n", "\n"}, {"x\n"}},
      {"an inner line feed stays", {"prog", "a\nb"}, {"a\nb"}},
      {"a two-byte character with a backslash trail byte", {"prog", "\x95\x5C/x"}, {"\x95\x5C/x"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(child_arguments(c.argv), c.args) << c.what;
  }
}

TEST(NameCandidates, TriesTheExtensionsOnlyForANameWithoutOne) {
  struct Case {
    std::string name;
    Strings candidates;
  };
  const Case cases[] = {
      {"ish", {"ish", "ish.com", "ish.exe"}},
      {"lha.exe", {"lha.exe"}},
      {"tool.sh", {"tool.sh"}},
      {"prog.", {"prog."}},
      {".hidden", {".hidden"}},
      {"/usr/bin/prog", {"/usr/bin/prog", "/usr/bin/prog.com", "/usr/bin/prog.exe"}},
      {"dir.d/prog", {"dir.d/prog", "dir.d/prog.com", "dir.d/prog.exe"}},
      {"dir.d\\prog", {"dir.d\\prog", "dir.d\\prog.com", "dir.d\\prog.exe"}},
      {"a.b:prog", {"a.b:prog", "a.b:prog.com", "a.b:prog.exe"}},
      {"dir/prog.x", {"dir/prog.x"}},
      {"dir/", {"dir/", "dir/.com", "dir/.exe"}},
      // The trail byte 0x5C of a two-byte character is no separator, so the
      // "." before it is in the last component.
      {"a.b\x95\x5C", {"a.b\x95\x5C"}},
      {"d.d\\\x95\x5C", {"d.d\\\x95\x5C", "d.d\\\x95\x5C.com", "d.d\\\x95\x5C.exe"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(name_candidates(c.name), c.candidates) << c.name;
  }
}

// A probe over an imagined file system: paths it knows answer as told,
// every other path is missing. It records every path tried.
struct FakeFiles {
  std::map<std::string, platform::StartOutcome> files;
  Strings tried;

  StartProbe probe() {
    return [this](const std::string& path) {
      tried.push_back(path);
      const auto found = files.find(path);
      return found == files.end() ? platform::StartOutcome::not_found : found->second;
    };
  }
};

constexpr platform::StartOutcome k_runs = platform::StartOutcome::started;
constexpr platform::StartOutcome k_fails = platform::StartOutcome::failed;
constexpr platform::StartOutcome k_missing = platform::StartOutcome::not_found;

TEST(SearchProgram, FollowsTheFixedOrder) {
  struct Case {
    const char* what;
    std::string name;
    std::optional<std::string> path_value;
    std::map<std::string, platform::StartOutcome> files;
    Strings tried;
    platform::StartOutcome outcome;
    std::string path;  // the candidate the search ended on
    bool on_first_attempt;
  };
  const Case cases[] = {
      {"the name as given comes first",
       "ish",
       "/a",
       {{"/a/ish", k_runs}, {"/a/ish.com", k_runs}},
       {"/a/ish"},
       k_runs,
       "/a/ish",
       false},
      {".com wins over .exe in the same directory",
       "ish",
       "/a:/b",
       {{"/a/ish.com", k_runs}, {"/a/ish.exe", k_runs}},
       {"/a/ish", "/a/ish.com"},
       k_runs,
       "/a/ish.com",
       false},
      {"an earlier PATH directory wins",
       "ish",
       "/a:/b",
       {{"/a/ish.exe", k_runs}, {"/b/ish", k_runs}},
       {"/a/ish", "/a/ish.com", "/a/ish.exe"},
       k_runs,
       "/a/ish.exe",
       false},
      {"every directory in turn",
       "ish",
       "/a:/b:/c",
       {{"/c/ish.exe", k_runs}},
       {"/a/ish", "/a/ish.com", "/a/ish.exe", "/b/ish", "/b/ish.com", "/b/ish.exe", "/c/ish",
        "/c/ish.com", "/c/ish.exe"},
       k_runs,
       "/c/ish.exe",
       false},
      {"a name with an extension is tried unchanged in each directory",
       "lha.exe",
       "/a:/b",
       {{"/b/lha.exe", k_runs}},
       {"/a/lha.exe", "/b/lha.exe"},
       k_runs,
       "/b/lha.exe",
       false},
      {"found nowhere",
       "lha.exe",
       "/a:/b",
       {},
       {"/a/lha.exe", "/b/lha.exe"},
       k_missing,
       "/b/lha.exe",
       false},
      {"no implicit try in the current directory",
       "ish",
       "/a",
       {{"ish", k_runs}, {"./ish", k_runs}},
       {"/a/ish", "/a/ish.com", "/a/ish.exe"},
       k_missing,
       "/a/ish.exe",
       false},
      {"an entry ending in / gets no second one",
       "x.y",
       "/a/:/:/b//",
       {},
       {"/a/x.y", "/x.y", "/b//x.y"},
       k_missing,
       "/b//x.y",
       false},
      {"relative entries are skipped",
       "x.y",
       "bin:../tools:.:/a",
       {{"bin/x.y", k_runs}, {"./x.y", k_runs}},
       {"/a/x.y"},
       k_missing,
       "/a/x.y",
       false},
      {"an empty entry in the middle is skipped",
       "x.y",
       "/a::/b",
       {{"x.y", k_runs}, {"./x.y", k_runs}},
       {"/a/x.y", "/b/x.y"},
       k_missing,
       "/b/x.y",
       false},
      {"empty entries at both ends are skipped",
       "x.y",
       ":/a:",
       {},
       {"/a/x.y"},
       k_missing,
       "/a/x.y",
       false},
      {"a PATH of one colon tries nothing",
       "x",
       ":",
       {{"./x", k_runs}, {"x", k_runs}},
       {},
       k_missing,
       "",
       false},
      {"a PATH of relative entries only tries nothing",
       "x",
       ".:bin:./",
       {{"./x", k_runs}, {"bin/x", k_runs}, {".//x", k_runs}, {"./x", k_runs}},
       {},
       k_missing,
       "",
       false},
      {"a failure ends the search: no .exe after a failed .com, no later directory",
       "ish",
       "/a:/b",
       {{"/a/ish.com", k_fails}, {"/a/ish.exe", k_runs}, {"/b/ish", k_runs}},
       {"/a/ish", "/a/ish.com"},
       k_fails,
       "/a/ish.com",
       false},
      {"a failure in a later directory is still not on the first attempt",
       "ish",
       "/a:/b",
       {{"/b/ish", k_fails}},
       {"/a/ish", "/a/ish.com", "/a/ish.exe", "/b/ish"},
       k_fails,
       "/b/ish",
       false},
      {"PATH unset", "ish", std::nullopt, {{"ish", k_runs}}, {}, k_missing, "", false},
      {"PATH empty", "ish", "", {{"ish", k_runs}}, {}, k_missing, "", false},
      {"no name", "", "/a", {}, {}, k_missing, "", false},
      {"a name with / is tried only as given",
       "./ish",
       "/a",
       {{"/a/ish", k_runs}},
       {"./ish", "./ish.com", "./ish.exe"},
       k_missing,
       "./ish.exe",
       true},
      {"a name with \\ is never searched",
       "work\\ish",
       "/a",
       {{"/a/work\\ish", k_runs}},
       {"work\\ish", "work\\ish.com", "work\\ish.exe"},
       k_missing,
       "work\\ish.exe",
       true},
      {"a name with : is never searched",
       "C:ish",
       "/a",
       {{"/a/C:ish", k_runs}},
       {"C:ish", "C:ish.com", "C:ish.exe"},
       k_missing,
       "C:ish.exe",
       true},
      {"a path found on the first attempt",
       "/opt/x/run.me",
       "/a",
       {{"/opt/x/run.me", k_runs}},
       {"/opt/x/run.me"},
       k_runs,
       "/opt/x/run.me",
       true},
      {"a path with .com found",
       "sub/tool",
       "/a",
       {{"sub/tool.com", k_runs}},
       {"sub/tool", "sub/tool.com"},
       k_runs,
       "sub/tool.com",
       true},
      {"a path that fails on the first attempt",
       "sub/tool",
       "/a",
       {{"sub/tool", k_fails}, {"sub/tool.com", k_runs}},
       {"sub/tool"},
       k_fails,
       "sub/tool",
       true},
      {"a path that fails with .exe is still the first attempt",
       "sub/tool",
       "",
       {{"sub/tool.exe", k_fails}},
       {"sub/tool", "sub/tool.com", "sub/tool.exe"},
       k_fails,
       "sub/tool.exe",
       true},
      {"a two-byte character's backslash trail byte is no directory part",
       "\x95\x5C",
       "/a",
       {{"/a/\x95\x5C.com", k_runs}},
       {"/a/\x95\x5C", "/a/\x95\x5C.com"},
       k_runs,
       "/a/\x95\x5C.com",
       false},
  };
  for (const Case& c : cases) {
    FakeFiles files{c.files, {}};
    const std::optional<std::string_view> path_value =
        c.path_value ? std::optional<std::string_view>(*c.path_value) : std::nullopt;
    const SearchOutcome found = search_program(c.name, path_value, files.probe());
    EXPECT_EQ(files.tried, c.tried) << c.what << ": tried " << describe(files.tried);
    EXPECT_EQ(found.outcome, c.outcome) << c.what;
    EXPECT_EQ(found.path, c.path) << c.what;
    EXPECT_EQ(found.on_first_attempt, c.on_first_attempt) << c.what;
  }
}

TEST(SearchOwnProgram, TriesTheOwnDirectoryFirstThenPath) {
  struct Case {
    const char* what;
    std::string name;
    std::string own_dir;
    std::map<std::string, platform::StartOutcome> files;
    Strings tried;
    platform::StartOutcome outcome;
    std::string path;
  };
  const Case cases[] = {
      {"the own program wins over PATH",
       "lha",
       "/usr/libexec/vexlo/",
       {{"/usr/libexec/vexlo/lha", k_runs}, {"/bin/lha", k_runs}},
       {"/usr/libexec/vexlo/lha"},
       k_runs,
       "/usr/libexec/vexlo/lha"},
      {"every candidate in the own directory before PATH",
       "ish",
       "/o/",
       {{"/o/ish.exe", k_runs}, {"/bin/ish", k_runs}},
       {"/o/ish", "/o/ish.com", "/o/ish.exe"},
       k_runs,
       "/o/ish.exe"},
      {"PATH only when the own directory holds no such program",
       "lha",
       "/o/",
       {{"/bin/lha", k_runs}},
       {"/o/lha", "/o/lha.com", "/o/lha.exe", "/bin/lha"},
       k_runs,
       "/bin/lha"},
      {"an own program that cannot start ends the search",
       "lha",
       "/o/",
       {{"/o/lha", k_fails}, {"/bin/lha", k_runs}},
       {"/o/lha"},
       k_fails,
       "/o/lha"},
      {"no own directory: PATH alone",
       "ish",
       "",
       {{"/bin/ish", k_runs}},
       {"/bin/ish"},
       k_runs,
       "/bin/ish"},
      {"a name with a directory part is tried only as given",
       "./lha",
       "/o/",
       {{"/o/lha", k_runs}},
       {"./lha", "./lha.com", "./lha.exe"},
       k_missing,
       "./lha.exe"},
      {"found nowhere",
       "lha",
       "/o/",
       {},
       {"/o/lha", "/o/lha.com", "/o/lha.exe", "/bin/lha", "/bin/lha.com", "/bin/lha.exe"},
       k_missing,
       "/bin/lha.exe"},
  };
  for (const Case& c : cases) {
    FakeFiles files{c.files, {}};
    const SearchOutcome found = search_own_program(c.name, c.own_dir, "/bin", files.probe());
    EXPECT_EQ(files.tried, c.tried) << c.what << ": tried " << describe(files.tried);
    EXPECT_EQ(found.outcome, c.outcome) << c.what;
    EXPECT_EQ(found.path, c.path) << c.what;
  }
}

TEST(OwnProgramsDir, IsLibexecBesideTheProgramsDirectory) {
  struct Case {
    std::string program;
    std::string own_dir;
  };
  const Case cases[] = {
      {"/usr/bin/vexlo", "/usr/libexec/vexlo/"},
      {"/home/u/src/build/bin/vexlo", "/home/u/src/build/libexec/vexlo/"},
      {"/bin/vexlo", "/libexec/vexlo/"},
      {"/vexlo", "/libexec/vexlo/"},
      {"bin/vexlo", "libexec/vexlo/"},
      {"./vexlo", "./../libexec/vexlo/"},
      {"a/../vexlo", "a/../../libexec/vexlo/"},
      {"vexlo", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(own_programs_dir(c.program), c.own_dir) << c.program;
  }
  platform::PathRules windows;
  windows.directory_separator = '\\';
  windows.directory_ends = "\\/";
  windows.drive_paths = true;
  EXPECT_EQ(own_programs_dir("C:\\vexlo\\bin\\vexlo.exe", windows), "C:\\vexlo\\libexec\\vexlo\\");
  EXPECT_EQ(own_programs_dir("C:\\vexlo.exe", windows), "C:\\libexec\\vexlo\\");
  platform::PathRules beside = windows;
  beside.own_programs_beside = true;
  EXPECT_EQ(own_programs_dir("C:\\vexlo\\vexlo.exe", beside), "C:\\vexlo\\");
  EXPECT_EQ(own_programs_dir("vexlo.exe", beside), "");
}

// Runs that end before anything could start. The program named is real, so
// a check that let the run through would be seen in the result.
TEST(EndingSignal, OnlyAProgramEndedByASignalHasOne) {
  struct Case {
    int result;
    std::optional<int> signal;
  } cases[] = {
      {0x100 | (128 + 9), 9},      {0x100 | (128 + 15), 15},      {0x100 | (128 + 1), 1},
      {128 + 9, std::nullopt},  // exit code 137: a program's own choice
      {0x1FF, std::nullopt},    // an end that could not be told
      {0x100 | 128, std::nullopt}, {k_not_started, std::nullopt}, {0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ending_signal(c.result), c.signal) << c.result;
  EXPECT_EQ(ended_by_signal_line("ish", 9, "Killed"), "ish was ended by signal 9 (Killed)");
  EXPECT_EQ(ended_by_signal_line("show", 40, ""), "show was ended by signal 40");
}

TEST(HostProgramRunner, StartsNothingWhenTheRunIsRefused) {
  struct Case {
    const char* what;
    RunMode mode;
    Strings argv;
  };
  const Case cases[] = {
      {"mode neither wait nor replace", static_cast<RunMode>(1), {"/bin/true"}},
      {"mode neither wait nor replace", static_cast<RunMode>(3), {"/bin/true"}},
      {"no program", RunMode::wait, {}},
      {"an empty program name", RunMode::replace, {"", "x"}},
      {"command tail of 127 characters", RunMode::wait, {"/bin/true", std::string(126, 'a')}},
      {"command tail of 127 characters", RunMode::replace, {"/bin/true", std::string(126, 'a')}},
      {"a NUL byte in the name", RunMode::replace, {std::string("/bin/true\0/x", 12)}},
      {"a NUL byte in an argument", RunMode::replace, {"/bin/true", std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    testing::FakeConsole console;
    HostProgramRunner runner(console);
    EXPECT_EQ(runner.run(c.mode, c.argv), k_not_started) << c.what;
    EXPECT_EQ(console.children, 0) << c.what;
  }
}

}  // namespace
}  // namespace vexlo
