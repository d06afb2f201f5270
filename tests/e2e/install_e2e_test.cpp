// Where vexlo finds the programs it starts, and what it says on standard
// error when one cannot be found or started. vexlo takes ish and lha from
// ../libexec/vexlo/ beside its real directory before any PATH entry; the
// build tree has that layout too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "vexlo/testing/ish_lines.h"

namespace e2e {
namespace {

using vexlo::testing::ish_header_line;

const fs::path k_sample = VEXLO_SAMPLE_DIR;

struct RunWithErrors {
  ProcessResult result;
  std::vector<std::string> errors;  // the lines on standard error
};

// Runs `argv` with its standard error collected in `err_file`.
RunWithErrors run_collecting_errors(std::vector<std::string> argv, RunOptions options,
                                    const fs::path& err_file) {
  argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$E2E_ERRORS\""});
  options.env.push_back("E2E_ERRORS=" + err_file.string());
  RunWithErrors collected;
  collected.result = run(argv, options);
  collected.errors = lines_of(read_file(err_file));
  return collected;
}

TEST(OwnPrograms, BuildTreeHoldsIshAndLhaBesideBin) {
  const fs::path own = fs::path(bin("vexlo")).parent_path().parent_path() / "libexec" / "vexlo";
  for (const char* program : {"ish", "lha"}) {
    ASSERT_TRUE(fs::exists(own / program)) << program;
    EXPECT_EQ(read_file(own / program), read_file(bin(program)))
        << program << " is not the one built";
  }
}

// An installed layout (bin/vexlo and libexec/vexlo/ with the built ish and
// lha), started through a symbolic link from elsewhere, on the sample log,
// with stand-ins named ish and lha first on PATH: they are never started.
TEST(OwnPrograms, AreStartedBeforeAnyOnPath) {
  TempDir root;
  const fs::path own = fs::path(bin("vexlo")).parent_path().parent_path() / "libexec" / "vexlo";
  const std::string program = install_vexlo(root.path() / "tree/bin", "??? = show $FILE$\n");
  fs::create_directories(root.path() / "tree/libexec");
  fs::create_directory_symlink(own, root.path() / "tree/libexec/vexlo");
  fs::create_directories(root.path() / "elsewhere");
  fs::create_symlink(program, root.path() / "elsewhere/vexlo");
  Standins standins(root.path() / "path");
  for (const char* name : {"ish", "lha", "show"}) standins.install(name);
  root.write("log.txt", read_file(k_sample / "log.txt"));
  fs::create_directories(root.path() / "work");

  const ProcessResult r = run({(root.path() / "elsewhere/vexlo").string(), "log.txt", "work/"},
                              {root.path(), "", standins.env()});

  EXPECT_EQ(r.status, 0x00);
  std::vector<std::vector<std::string>> commands;
  for (auto call : standins.calls()) {
    call.argv[0] = call.name;
    commands.push_back(call.argv);
  }
  EXPECT_EQ(commands, (std::vector<std::vector<std::string>>{{"show", "work/README.TXT"},
                                                             {"show", "work/HELLO.TXT"},
                                                             {"show", "work/NOTES.DOC"},
                                                             {"show", "work/DATA.BIN"}}));
}

TEST(ProgramStartLines, SayWhyAProgramDidNotRun) {
  struct Case {
    const char* what;
    std::string cfg;
    std::vector<std::string> path_programs;  // stand-ins on PATH
    std::string work;                        // the work directory argument
    std::string line;                        // expected on standard error
    int status;
  };
  const std::string long_work = "work/" + std::string(40, 'w') + "/";
  const Case cases[] = {
      {"a configured command not on PATH",
       "txt nosuchprogram $FILE$\n",
       {"ish"},
       "work/",
       "vexlo: cannot find the program \"nosuchprogram\" for A.TXT (@CFG@ line 1) in the "
       "directories of PATH (absolute entries only)",
       0x08},
      {"a configured command that is no program",
       "txt @TEXT@ $FILE$\n",
       {"ish"},
       "work/",
       "vexlo: cannot start @TEXT@ for A.TXT (@CFG@ line 1): Permission denied",
       0x08},
      {"ish neither in vexlo's directory nor on PATH",
       "txt show $FILE$\n",
       {"show"},
       "work/",
       "vexlo: cannot find the program \"ish\" in @OWN@ nor in the directories of PATH (absolute "
       "entries only)",
       0x18},
      {"a command tail over 126 characters",
       "txt show $FILE$\n",
       {"ish", "show"},
       long_work,
       "vexlo: not starting ish: its arguments take " +
           std::to_string(
               (" log.txt /m " + long_work + " /? " + long_work + " /* " + long_work).size()) +
           " characters, more than 126 (shorten the paths: run vexlo from the log's directory, "
           "with a short relative work directory such as w/)",
       0x18},
  };
  for (const Case& c : cases) {
    TempDir root;
    const fs::path text = root.write("text", "not a program\n");
    std::string cfg = c.cfg;
    if (const auto at = cfg.find("@TEXT@"); at != std::string::npos)
      cfg.replace(at, 6, text.string());
    const std::string program = install_vexlo(root.path() / "prog", cfg.c_str());
    Standins standins(root.path() / "path");
    for (const std::string& name : c.path_programs) standins.install(name);
    fs::create_directories(root.path() / c.work);
    standins.script_touch("ish", {(root.path() / c.work / "A.TXT").string()});
    // A failing command keeps the status the same whether or not a file
    // that ish did not restore is handed to it.
    standins.script_exits("show", {"1"});
    root.write("log.txt", ish_header_line("A", "TXT") + "\n");

    const RunWithErrors r = run_collecting_errors(
        {program, "log.txt", c.work}, {root.path(), "", standins.env()}, root.path() / "err");

    std::string line = c.line;
    if (const auto at = line.find("@TEXT@"); at != std::string::npos)
      line.replace(at, 6, text.string());
    if (const auto at = line.find("@CFG@"); at != std::string::npos)
      line.replace(at, 5, (root.path() / "prog/vexlo.cfg").string());
    if (const auto at = line.find("@OWN@"); at != std::string::npos) {
      line.replace(at, 5, (root.path() / "libexec/vexlo/").string());
    }
    EXPECT_NE(std::find(r.errors.begin(), r.errors.end(), line), r.errors.end())
        << c.what << ": standard error holds\n"
        << read_file(root.path() / "err");
    EXPECT_EQ(r.result.out, k_banner) << c.what;
    EXPECT_EQ(r.result.status, c.status) << c.what;
  }
}

}  // namespace
}  // namespace e2e
