// vexlo's command line as the usual conventions have it: "-h" for the
// usage, and a log named "-" read from standard input (kept in a private
// copy for the run, "./-" being a file of that name); and its work
// directory: one given with its trailing "/" is made when it is missing,
// one that names no directory is told to be a name prefix.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/e2e/stderr_capture.h"

namespace e2e {
namespace {

const fs::path k_sample = VEXLO_SAMPLE_DIR;
const char k_keep_all[] = "<******--> ??? = show $FILE$\n";

// vexlo with the real ish and lha on the sample log; "show" records.
class Conventions : public ::testing::Test {
 protected:
  Conventions() : standins(root.path() / "bin") {
    standins.install("show");
    fs::create_symlink(bin("ish"), standins.dir() / "ish");
    fs::create_symlink(bin("lha"), standins.dir() / "lha");
    program = install_vexlo(root.path() / "prog", k_keep_all);
    root.write("log.txt", read_file(k_sample / "log.txt"));
    fs::create_directories(root.path() / "tmp");
  }

  StreamsResult vexlo(const std::vector<std::string>& args, const std::string& input = {},
                      const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.cwd = root.path();
    options.env = standins.env();
    options.env.push_back("TMPDIR=" + (root.path() / "tmp").string());
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.input = input;
    return run_keeping_stderr(argv, options);
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> files;
    for (const auto& call : standins.calls()) files.push_back(call.argv.back());
    return files;
  }
  bool tmp_is_empty() const { return fs::is_empty(root.path() / "tmp"); }

  TempDir root;
  Standins standins;
  std::string program;
};

const std::string k_sample_out = k_banner + "README.TXT 91 ok\r\nGAME.LZH 511 ok\r\n";
const std::vector<std::string> k_sample_files = {"work/README.TXT", "work/HELLO.TXT",
                                                 "work/NOTES.DOC", "work/DATA.BIN"};

TEST_F(Conventions, DashHIsTheHelp) {
  const StreamsResult r = vexlo({"-h"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: vexlo ", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(standins.calls().empty());
}

// A log on standard input runs as the same log from a file, and its copy
// is gone at the end; "./-" is a file of that name.
TEST_F(Conventions, ALogNamedDashIsStandardInput) {
  fs::create_directories(root.path() / "work");
  const StreamsResult piped = vexlo({"-", "work/"}, read_file(k_sample / "log.txt"));
  EXPECT_EQ(piped.status, 0x00) << piped.err;
  EXPECT_EQ(piped.out, k_sample_out);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(shown(), k_sample_files);
  EXPECT_TRUE(tmp_is_empty()) << "the copy of standard input is removed";

  fs::remove_all(root.path() / "work");
  fs::create_directories(root.path() / "work");
  fs::remove(standins.dir() / "calls.log");
  root.write("-", read_file(k_sample / "log.txt"));
  const StreamsResult file = vexlo({"./-", "work/"}, "not a log\n");
  EXPECT_EQ(file.status, 0x00) << file.err;
  EXPECT_EQ(file.out, k_sample_out);
  EXPECT_EQ(shown(), k_sample_files);
  EXPECT_TRUE(fs::exists(root.path() / "-"));
}

// The decoder gets the copy, a file of the temporary directory that has
// no name, through its descriptor; without a place for the copy nothing
// is decoded.
TEST_F(Conventions, TheDecoderGetsTheCopyOfStandardInput) {
  standins.install("ish");
  fs::create_directories(root.path() / "work");
  const StreamsResult r = vexlo({"-", "work/"}, "no ISH here\n");
  ASSERT_FALSE(standins.calls().empty());
  const std::string copy = standins.calls()[0].argv[1];
  EXPECT_EQ(copy.rfind("/dev/fd/", 0), 0u) << copy;
  EXPECT_EQ(r.status, 0x0A) << r.err;  // the log carries no file
  EXPECT_TRUE(tmp_is_empty());

  fs::remove(standins.dir() / "calls.log");
  const StreamsResult no_room = vexlo({"-", "work/"}, "log\n", {"TMPDIR=/nonexistent/tmp"});
  EXPECT_EQ(no_room.status, 0x4A);
  EXPECT_EQ(no_room.err,
            "vexlo: cannot read the log from standard input: cannot create a file in the "
            "temporary directory: No such file or directory\n");
  EXPECT_TRUE(standins.calls().empty()) << "ish is not started";
}

// However the run ends, no copy of standard input is left: not even when
// its whole process group is killed (as the system does when memory runs
// out) while ish reads the copy.
TEST_F(Conventions, NoCopyOfStandardInputIsLeftEvenAfterSigkill) {
  fs::create_directories(root.path() / "work");
  standins.install("ish");
  standins.script_exits("ish", {"group 9"});
  RunOptions options;
  options.cwd = root.path();
  options.env = standins.env();
  options.env.push_back("TMPDIR=" + (root.path() / "tmp").string());
  options.input = read_file(k_sample / "log.txt");
  options.own_group = true;
  const ProcessResult killed = run({program, "-", "work/"}, options);
  EXPECT_EQ(killed.status, 128 + 9);
  EXPECT_TRUE(tmp_is_empty()) << "nothing left in the temporary directory";
  EXPECT_TRUE(fs::is_empty(root.path() / "work"));
}

TEST_F(Conventions, AWorkDirectoryWithItsSlashIsMadeAndAPrefixIsTold) {
  root.write("file", "");
  struct Case {
    const char* what;
    std::string argument;
    std::string err;
    std::vector<std::string> shown;  // the paths the commands got
    int status;
  } cases[] = {
      {"made, with the directories above it",
       "new/deeper/",
       "",
       {"new/deeper/README.TXT", "new/deeper/HELLO.TXT", "new/deeper/NOTES.DOC",
        "new/deeper/DATA.BIN"},
       0x00},
      {"a name prefix in the current directory",
       "pre",
       "vexlo: pre names no directory: it is put in front of each file name (preREADME.TXT); "
       "give pre/ to have the files in a directory of that name\n",
       {"preREADME.TXT", "preHELLO.TXT", "preNOTES.DOC", "preDATA.BIN"},
       0x00},
      {"a prefix in a directory that is missing",
       "gone/x-",
       "vexlo: gone/x- names no directory: it is put in front of each file name "
       "(gone/x-README.TXT); give gone/x-/ to have the files in a directory of that name\n"
       "vexlo: no file can be written into gone/: No such file or directory\n",
       {},
       0x18},
      // The run stops in stage 2, before ish starts (which would end it
      // with 0x18, its own lines after this one).
      {"a file in the way",
       "file/",
       "vexlo: cannot make the work directory file/: Not a directory\n",
       {},
       0x1A},
  };
  for (const Case& c : cases) {
    fs::remove(standins.dir() / "calls.log");
    const StreamsResult r = vexlo({"log.txt", c.argument});
    EXPECT_EQ(r.status, c.status) << c.what;
    // Only the first lines are vexlo's own about the work directory; the
    // decoder's reasons may follow.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.what << "\n" << r.err;
    EXPECT_EQ(shown(), c.shown) << c.what;
    if (c.status == 0x1A) {
      EXPECT_EQ(r.err, c.err) << "nothing of ish's";
    }
  }
  EXPECT_TRUE(fs::is_directory(root.path() / "new" / "deeper"));
  EXPECT_TRUE(fs::is_regular_file(root.path() / "preREADME.TXT"));
  EXPECT_FALSE(fs::exists(root.path() / "gone"));
}

}  // namespace
}  // namespace e2e
