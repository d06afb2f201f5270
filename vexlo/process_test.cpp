// Real child processes: this test binary, started again under other names
// from a temporary directory, plays the program that the run starts.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/console.h"
#include "tests/support/failing_allocator.h"
#include "vexlo/run_program.h"
#include "vexlo/testing/fake_console.h"

extern char** environ;

namespace vexlo {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Set in the environment of a child started by these tests: the directory
// where it records what it saw.
constexpr const char* k_child_dir = "VEXLO_PROCESS_TEST_CHILD";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

Strings split_at_nul(const std::string& bytes) {
  Strings items;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find('\0', pos);
    items.push_back(bytes.substr(pos, end - pos));
    pos = end == std::string::npos ? bytes.size() : end + 1;
  }
  return items;
}

std::string joined_environment() {
  std::string bytes;
  for (char** entry = environ; *entry; ++entry) {
    bytes += *entry;
    bytes += '\0';
  }
  return bytes;
}

// The child: records its argument vector and environment, then ends as its
// first argument says: "exit=N" exits with N, "signal=N" raises signal N
// (and exits with 99 should the signal not end it). Runs before any test.
[[noreturn]] void child_main(const char* dir) {
  write_file(fs::path(dir) / "argv", read_file("/proc/self/cmdline"));
  write_file(fs::path(dir) / "env", joined_environment());
  const Strings argv = split_at_nul(read_file("/proc/self/cmdline"));
  const std::string order = argv.size() > 1 ? argv[1] : "";
  if (order.rfind("exit=", 0) == 0) _exit(std::atoi(order.c_str() + 5));
  if (order.rfind("signal=", 0) == 0) {
    raise(std::atoi(order.c_str() + 7));
    _exit(99);
  }
  _exit(0);
}

const bool k_child_checked = [] {
  if (const char* dir = getenv(k_child_dir)) child_main(dir);
  return true;
}();

std::string own_binary() { return fs::read_symlink("/proc/self/exe").string(); }

// Puts a signal's disposition and the signal mask back when it goes.
class SignalState {
 public:
  SignalState() { sigprocmask(SIG_SETMASK, nullptr, &m_mask); }
  ~SignalState() {
    for (const auto& [sig, action] : m_saved) sigaction(sig, &action, nullptr);
    sigprocmask(SIG_SETMASK, &m_mask, nullptr);
  }
  void ignore(int sig) {
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    struct sigaction old {};
    sigaction(sig, &ignored, &old);
    m_saved.emplace_back(sig, old);
  }
  void block(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, nullptr);
  }

 private:
  sigset_t m_mask;
  std::vector<std::pair<int, struct sigaction>> m_saved;
};

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vexlo-process-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    m_old_cwd = fs::current_path();
    if (const char* path = getenv("PATH")) m_old_path = path;
    ASSERT_EQ(setenv(k_child_dir, m_dir.c_str(), 1), 0);
  }
  void TearDown() override {
    unsetenv(k_child_dir);
    if (m_old_path) {
      setenv("PATH", m_old_path->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    fs::current_path(m_old_cwd);
    fs::remove_all(m_dir);
  }

  // The test binary under `relative`, ready to be started as the child.
  std::string program(const std::string& relative) {
    const fs::path at = m_dir / relative;
    fs::create_directories(at.parent_path());
    fs::create_symlink(own_binary(), at);
    return at.string();
  }
  // A file at `relative` with `bytes` and the permission bits `mode`.
  std::string file(const std::string& relative, const std::string& bytes, mode_t mode) {
    const fs::path at = m_dir / relative;
    fs::create_directories(at.parent_path());
    write_file(at, bytes);
    chmod(at.c_str(), mode);
    return at.string();
  }
  // The argument vector the last child saw; empty when no child ran.
  Strings child_argv() const { return split_at_nul(read_file(m_dir / "argv")); }
  bool child_ran() const { return fs::exists(m_dir / "argv"); }
  void forget_child() const { fs::remove(m_dir / "argv"); }

  fs::path m_dir;
  fs::path m_old_cwd;
  std::optional<std::string> m_old_path;
};

int run_started(platform::StartAttempt attempt) {
  EXPECT_EQ(attempt.outcome, platform::StartOutcome::started) << "error " << attempt.error;
  return attempt.child ? attempt.child->wait() : k_not_started;
}

TEST_F(ProcessTest, ClassifiesStartFailures) {
  const std::string plain = file("plain", "data\n", 0644);
  const std::string marker = (m_dir / "ran").string();
  // Text that a shell would run; it must never reach one.
  const std::string script = file("script", "touch " + marker + "\n", 0755);
  const std::string empty = file("empty", "", 0755);
  file("sub/keep", "", 0644);
  struct Case {
    std::string path;
    platform::StartOutcome outcome;
    int error;
  };
  const Case cases[] = {
      {(m_dir / "missing").string(), platform::StartOutcome::not_found, ENOENT},
      {(m_dir / "nodir/prog").string(), platform::StartOutcome::not_found, ENOENT},
      {plain + "/prog", platform::StartOutcome::not_found, ENOTDIR},
      {plain, platform::StartOutcome::failed, EACCES},
      {(m_dir / "sub").string(), platform::StartOutcome::failed, EACCES},
      {script, platform::StartOutcome::failed, ENOEXEC},
      {empty, platform::StartOutcome::failed, ENOEXEC},
  };
  for (const Case& c : cases) {
    const platform::StartAttempt attempt = platform::start_child(c.path, Strings{"exit=0"});
    EXPECT_EQ(attempt.outcome, c.outcome) << c.path;
    EXPECT_EQ(attempt.error, c.error) << c.path;
    EXPECT_FALSE(attempt.child.has_value()) << c.path;
  }
  EXPECT_FALSE(fs::exists(marker)) << "a file that is not a program went through a shell";
}

TEST_F(ProcessTest, ReportsHowTheProgramEnded) {
  const std::string prog = program("prog");
  struct Case {
    std::string order;
    int result;
  };
  const Case cases[] = {
      {"exit=0", 0},
      {"exit=3", 3},
      {"exit=255", 255},
      {"signal=" + std::to_string(SIGTERM), 0x100 | (128 + SIGTERM)},
      {"signal=" + std::to_string(SIGKILL), 0x100 | (128 + SIGKILL)},
      {"signal=" + std::to_string(SIGINT), 0x100 | (128 + SIGINT)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_started(platform::start_child(prog, Strings{c.order})), c.result) << c.order;
  }
}

// The run ignores the keyboard interrupt while a program runs and may hold
// signals blocked; the program still gets them as any program does.
TEST_F(ProcessTest, ChildGetsDefaultSignalsAndNoBlockedOnes) {
  const std::string prog = program("prog");
  SignalState state;
  for (const int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE}) state.ignore(sig);
  state.block(SIGTERM);
  state.block(SIGHUP);
  for (const int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE}) {
    const std::string order = "signal=" + std::to_string(sig);
    EXPECT_EQ(run_started(platform::start_child(prog, Strings{order})), 0x100 | (128 + sig))
        << order;
  }
}

TEST_F(ProcessTest, ChildSeesItsPathArgumentsAndTheEnvironment) {
  const std::string prog = program("dir/prog");
  ASSERT_EQ(setenv("VEXLO_PROCESS_TEST_MARK", "a b\tc", 1), 0);
  const std::string expected_env = joined_environment();
  EXPECT_EQ(run_started(platform::start_child(prog, Strings{"exit=0", "two", "\x95\x5C"})), 0);
  unsetenv("VEXLO_PROCESS_TEST_MARK");
  EXPECT_EQ(child_argv(), (Strings{prog, "exit=0", "two", "\x95\x5C"}));
  EXPECT_EQ(read_file(m_dir / "env"), expected_env);
}

TEST_F(ProcessTest, RunnerHandsOverEachArgumentWhole) {
  const std::string prog = program("prog");
  testing::FakeConsole console;
  HostProgramRunner runner(console);
  const Strings argv = {prog, "exit=3", "one two", "", "\"three\tfour\"", "five\n"};
  EXPECT_EQ(runner.run(RunMode::wait, argv), 3);
  EXPECT_EQ(child_argv(), (Strings{prog, "exit=3", "one two", "\"three\tfour\"", "five"}));
  EXPECT_EQ(console.children, 1);
}

TEST_F(ProcessTest, RunnerSearchesPathOnlyForBareNames) {
  program("first/tool.exe");
  program("first/tool.com");
  program("second/tool");
  program("cwd/tool");
  program("cwd/tool.com");
  fs::current_path(m_dir / "cwd");
  struct Case {
    const char* what;
    std::string path_value;
    std::string name;
    std::string started;  // argv[0] of the child, or empty when none ran
  };
  const std::string first = (m_dir / "first").string();
  const std::string second = (m_dir / "second").string();
  const Case cases[] = {
      {".com before .exe", first + ":" + second, "tool", first + "/tool.com"},
      {"earlier directory first", second + ":" + first, "tool", second + "/tool"},
      {"entry ending in /", first + "/", "tool", first + "/tool.com"},
      {"never the current directory", "/nonexistent:" + second, "tool", second + "/tool"},
      {"an empty entry is skipped", "/nonexistent::" + second, "tool", second + "/tool"},
      {"relative entries are skipped", ".:../cwd:" + second, "tool", second + "/tool"},
      {"nothing but empty and relative entries", ":.:../cwd", "tool", ""},
      {"a name with a directory part is never searched", first, "./tool", "./tool"},
      {"not found with a directory part", first, "../tool", ""},
      {"not found in PATH", "/nonexistent", "tool", ""},
  };
  for (const Case& c : cases) {
    forget_child();
    setenv("PATH", c.path_value.c_str(), 1);
    testing::FakeConsole console;
    HostProgramRunner runner(console);
    const int result = runner.run(RunMode::wait, Strings{c.name, "exit=5"});
    if (c.started.empty()) {
      EXPECT_EQ(result, k_not_started) << c.what;
      EXPECT_FALSE(child_ran()) << c.what;
    } else {
      EXPECT_EQ(result, 5) << c.what;
      ASSERT_TRUE(child_ran()) << c.what;
      EXPECT_EQ(child_argv().front(), c.started) << c.what;
    }
  }
  unsetenv("PATH");
  testing::FakeConsole console;
  EXPECT_EQ(HostProgramRunner(console).run(RunMode::wait, Strings{"tool"}), k_not_started);
}

TEST_F(ProcessTest, RunnerLooksForItsOwnProgramsInItsOwnDirectoryFirst) {
  program("own/lha");
  program("path/lha");
  program("path/ish");
  setenv("PATH", (m_dir / "path").c_str(), 1);
  testing::FakeConsole console;
  HostProgramRunner runner(console, (m_dir / "own/").string());
  const Strings lha = {"lha", "exit=4"};

  EXPECT_EQ(runner.run_own(lha), 4);
  EXPECT_EQ(child_argv(), (Strings{(m_dir / "own/lha").string(), "exit=4"}));
  // The own directory holds no ish: PATH gives it.
  forget_child();
  EXPECT_EQ(runner.run_own(Strings{"ish", "exit=2"}), 2);
  EXPECT_EQ(child_argv().front(), (m_dir / "path/ish").string());
  // A configured command of the same name is found through PATH only.
  forget_child();
  EXPECT_EQ(runner.run(RunMode::wait, lha), 4);
  EXPECT_EQ(child_argv().front(), (m_dir / "path/lha").string());
  EXPECT_EQ(console.reports, Strings{});
}

TEST_F(ProcessTest, RunnerReportsWhyNothingStarted) {
  file("bin/text", "plain text\n", 0644);
  file("own/lha", "plain text\n", 0755);
  const std::string bin = (m_dir / "bin").string();
  const std::string own = (m_dir / "own/").string();
  fs::current_path(m_dir);
  struct Case {
    const char* what;
    Strings argv;
    bool own_program;
    std::string path_value;
    Strings reports;
  };
  const std::string long_arg = "work/" + std::string(130, 'a');
  const Case cases[] = {
      {"a configured command not in PATH",
       {"nosuchprogram", "x"},
       false,
       bin,
       {"cannot find the program \"nosuchprogram\" in the directories of PATH (absolute "
        "entries only)"}},
      {"an own program in neither place",
       {"ish", "log.txt", "/m"},
       true,
       bin,
       {"cannot find the program \"ish\" in " + own +
        " nor in the directories of PATH (absolute entries only)"}},
      {"a name with a directory part",
       {"./nosuch"},
       false,
       bin,
       {"cannot find the program \"./nosuch\""}},
      {"a file that is no program",
       {"text"},
       false,
       bin,
       {"cannot start " + bin + "/text: Permission denied"}},
      {"an own program that cannot start",
       {"lha", "e", "A.LZH"},
       true,
       bin,
       {"cannot start " + own + "lha: Exec format error"}},
      {"a command tail over 126 characters",
       {"ish", long_arg},
       true,
       bin,
       {"not starting ish: its arguments take 136 characters, more than 126 (shorten the paths: "
        "run vexlo from the log's directory, with a short relative work directory such as w/)"}},
      {"a NUL byte in an argument",
       {"cat", std::string("a\0b", 3)},
       false,
       bin,
       {"not starting cat: an argument holds a NUL byte"}},
      {"no name: nothing to say", {""}, false, bin, {}},
  };
  for (const Case& c : cases) {
    setenv("PATH", c.path_value.c_str(), 1);
    testing::FakeConsole console;
    HostProgramRunner runner(console, own);
    const int result = c.own_program ? runner.run_own(c.argv) : runner.run(RunMode::wait, c.argv);
    EXPECT_EQ(result, k_not_started) << c.what;
    EXPECT_EQ(console.reports, c.reports) << c.what;
    EXPECT_EQ(console.output, "") << c.what;
  }
}

// A command's line names what it was for, and a program that cannot be
// found or started is told once, however many files it was to open; a
// command line that is too long is told each time.
TEST_F(ProcessTest, RunnerTellsEachProgramOnceAndWhatItWasFor) {
  file("bin/text", "plain text\n", 0644);
  const std::string bin = (m_dir / "bin").string();
  setenv("PATH", bin.c_str(), 1);
  testing::FakeConsole console;
  HostProgramRunner runner(console);
  const std::string long_arg(130, 'a');
  for (const char* file : {"A.TXT", "B.TXT"}) {
    for (const char* program : {"lv", "text"}) {
      runner.set_purpose(std::string("for ") + file + " (my.cfg line 2)");
      EXPECT_EQ(runner.run(RunMode::wait, Strings{program, file}), k_not_started);
    }
    runner.set_purpose(std::string("for ") + file + " (my.cfg line 3)");
    EXPECT_EQ(runner.run(RunMode::wait, Strings{"lv", long_arg}), k_not_started);
  }
  // The purpose held for one run only.
  EXPECT_EQ(runner.run(RunMode::wait, Strings{"more", "C.TXT"}), k_not_started);
  const std::string too_long =
      ": its arguments take 131 characters, more than 126 (shorten the paths: run vexlo from "
      "the log's directory, with a short relative work directory such as w/)";
  EXPECT_EQ(console.reports,
            (Strings{"cannot find the program \"lv\" for A.TXT (my.cfg line 2) in the directories "
                     "of PATH (absolute entries only)",
                     "cannot start " + bin + "/text for A.TXT (my.cfg line 2): Permission denied",
                     "not starting lv for A.TXT (my.cfg line 3)" + too_long,
                     "not starting lv for B.TXT (my.cfg line 3)" + too_long,
                     "cannot find the program \"more\" in the directories of PATH (absolute "
                     "entries only)"}));
}

// A program ended by a signal gets a line that names it and the signal;
// one that exits, whatever its code, gets none.
TEST_F(ProcessTest, RunnerTellsAProgramEndedByASignal) {
  const std::string bin = (m_dir / "bin").string();
  program("bin/show");
  program("own/ish");
  setenv("PATH", bin.c_str(), 1);
  struct Case {
    Strings argv;
    bool own_program;
    Strings reports;
  } cases[] = {
      {{"ish", "signal=9"}, true, {"ish was ended by signal 9 (Killed)"}},
      {{"show", "signal=15"}, false, {"show was ended by signal 15 (Terminated)"}},
      {{"show", "exit=137"}, false, {}},
  };
  for (const Case& c : cases) {
    testing::FakeConsole console;
    HostProgramRunner runner(console, (m_dir / "own/").string());
    if (c.own_program) {
      runner.run_own(c.argv);
    } else {
      runner.run(RunMode::wait, c.argv);
    }
    EXPECT_EQ(console.reports, c.reports) << c.argv[1];
    EXPECT_EQ(console.output, "") << c.argv[1];
  }
}

// Records the console calls around a child and whether the child had run
// by then.
class RecordingConsole final : public platform::Console {
 public:
  explicit RecordingConsole(const fs::path& argv_file) : m_argv_file(argv_file) {}
  std::string events;

  void write(std::string_view) override {}
  void flush() override {}
  void report(std::string_view) override {}
  void enter_key_mode() override {}
  std::optional<unsigned char> poll_key() override { return std::nullopt; }
  void wait_key() override {}
  void before_child() override { events += fs::exists(m_argv_file) ? "before(ran) " : "before "; }
  void after_child() override { events += fs::exists(m_argv_file) ? "after(ran) " : "after "; }
  [[noreturn]] void exit(int status) override {
    events += "exit " + std::to_string(status);
    throw testing::ExitCalled{status};
  }

 private:
  fs::path m_argv_file;
};

TEST_F(ProcessTest, RunnerHandsTheTerminalOverAroundTheChild) {
  const std::string prog = program("prog");
  RecordingConsole console(m_dir / "argv");
  EXPECT_EQ(HostProgramRunner(console).run(RunMode::wait, Strings{prog, "exit=0"}), 0);
  EXPECT_EQ(console.events, "before after(ran) ");

  forget_child();
  RecordingConsole replacing(m_dir / "argv");
  EXPECT_THROW(HostProgramRunner(replacing).run(RunMode::replace, Strings{prog, "exit=4"}),
               testing::ExitCalled);
  EXPECT_EQ(replacing.events, "before after(ran) exit 4");
}

TEST_F(ProcessTest, ReplaceModeEndsTheRun) {
  const std::string prog = program("bin/prog");
  const std::string plain = file("bin/plain", "data\n", 0644);
  const std::string garbage = file("bin/garbage.x", "not a program\n", 0755);
  setenv("PATH", (m_dir / "bin").c_str(), 1);
  struct Case {
    const char* what;
    Strings argv;
    std::optional<int> exit_status;  // none: the run goes on
    int result;                      // when the run goes on
  };
  const Case cases[] = {
      {"a program that ran", {prog, "exit=7"}, 7, 0},
      {"a program that failed", {prog, "exit=1"}, 1, 0},
      {"a program ended by a signal", {prog, "signal=15"}, 128 + 15, 0},
      {"a path that exists but is not executable", {plain}, 255, 0},
      {"a path that is not a program", {garbage}, 255, 0},
      {"a path that does not exist", {(m_dir / "bin/none").string()}, std::nullopt, k_not_started},
      {"a bare name PATH cannot start", {"plain"}, std::nullopt, k_not_started},
      {"a bare name PATH cannot find", {"none"}, std::nullopt, k_not_started},
  };
  for (const Case& c : cases) {
    testing::FakeConsole console;
    HostProgramRunner runner(console);
    try {
      const int result = runner.run(RunMode::replace, c.argv);
      EXPECT_FALSE(c.exit_status.has_value()) << c.what << ": returned " << result;
      EXPECT_EQ(result, c.result) << c.what;
    } catch (const testing::ExitCalled& called) {
      ASSERT_TRUE(c.exit_status.has_value()) << c.what << ": ended with " << called.status;
      EXPECT_EQ(called.status, *c.exit_status) << c.what;
    }
  }
}

TEST_F(ProcessTest, WaitModeReturnsMinusOneForEveryStartFailure) {
  const std::string plain = file("plain", "data\n", 0644);
  const std::string garbage = file("garbage", "not a program\n", 0755);
  for (const std::string& name : {plain, garbage, (m_dir / "missing").string()}) {
    testing::FakeConsole console;
    EXPECT_EQ(HostProgramRunner(console).run(RunMode::wait, Strings{name}), k_not_started) << name;
  }
  // A failed ".com" is not followed by ".exe"; a failed bare name is not
  // followed by ".com".
  file("other", "", 0644);
  program("other.com");
  testing::FakeConsole console;
  EXPECT_EQ(HostProgramRunner(console).run(RunMode::wait, Strings{(m_dir / "other").string()}),
            k_not_started);
  EXPECT_FALSE(child_ran());
}

// Running out of memory at any point before the start gives -1 with
// nothing started; once there is enough, the program runs.
TEST_F(ProcessTest, RunnerOutOfMemoryStartsNothing) {
  program("bin/tool.exe");
  setenv("PATH", ("/nonexistent:" + (m_dir / "bin").string()).c_str(), 1);
  const Strings argv = {"tool", "exit=6", "some arguments"};
  int result = k_not_started;
  for (long allowed = 0; allowed < 1000 && result == k_not_started; ++allowed) {
    testing::FakeConsole console;
    HostProgramRunner runner(console);
    {
      test_support::AllocationFailure failure(allowed);
      result = runner.run(RunMode::wait, argv);
    }
    if (result == k_not_started) {
      EXPECT_FALSE(child_ran()) << "allowed " << allowed;
    }
  }
  EXPECT_EQ(result, 6);
}

}  // namespace
}  // namespace vexlo
