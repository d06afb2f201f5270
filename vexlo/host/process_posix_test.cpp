// Real child processes on the POSIX host: the system's reasons for a
// failed start, programs ended by signals, and the signal state a program
// starts with (vexlo/testing/child_program.h).
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/environment.h"
#include "vexlo/host/process.h"
#include "vexlo/run_program.h"
#include "vexlo/testing/child_program.h"
#include "vexlo/testing/fake_console.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;
using testing::Strings;
using ProcessPosixTest = testing::ChildProgramTest;

constexpr fs::perms k_plain = static_cast<fs::perms>(0644);
constexpr fs::perms k_executable = static_cast<fs::perms>(0755);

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

int run_started(platform::StartAttempt attempt) {
  EXPECT_EQ(attempt.outcome, platform::StartOutcome::started) << "error " << attempt.error;
  return attempt.child ? attempt.child->wait() : k_not_started;
}

TEST_F(ProcessPosixTest, ClassifiesStartFailuresWithTheSystemsReasons) {
  const std::string plain = file("plain", "data\n", k_plain);
  const std::string marker = (m_dir / "ran").string();
  // Text that a shell would run; it must never reach one.
  const std::string script = file("script", "touch " + marker + "\n", k_executable);
  const std::string empty = file("empty", "", k_executable);
  file("sub/keep", "", k_plain);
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

TEST_F(ProcessPosixTest, ReportsAnEndBySignal) {
  const std::string prog = program("prog");
  for (const int sig : {SIGTERM, SIGKILL, SIGINT}) {
    const std::string order = "signal=" + std::to_string(sig);
    EXPECT_EQ(run_started(platform::start_child(prog, Strings{order})), 0x100 | (128 + sig))
        << order;
  }
}

// The run ignores the keyboard interrupt while a program runs and may hold
// signals blocked; the program still gets them as any program does.
TEST_F(ProcessPosixTest, ChildGetsDefaultSignalsAndNoBlockedOnes) {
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

TEST_F(ProcessPosixTest, RunnerGivesTheSystemsReasonInWords) {
  file("bin/text", "plain text\n", k_plain);
  file("own/lha", "plain text\n", k_executable);
  const std::string bin = (m_dir / "bin").string();
  const std::string own = (m_dir / "own/").string();
  test_support::set_environment("PATH", bin);
  struct Case {
    const char* what;
    Strings argv;
    bool own_program;
    std::string report;
  };
  const Case cases[] = {
      {"a file that is no program",
       {"text"},
       false,
       "cannot start " + bin + "/text: Permission denied"},
      {"an own program that cannot start",
       {"lha", "e", "A.LZH"},
       true,
       "cannot start " + own + "lha: Exec format error"},
  };
  for (const Case& c : cases) {
    testing::FakeConsole console;
    HostProgramRunner runner(console, own);
    const int result = c.own_program ? runner.run_own(c.argv) : runner.run(RunMode::wait, c.argv);
    EXPECT_EQ(result, k_not_started) << c.what;
    EXPECT_EQ(console.reports, Strings{c.report}) << c.what;
  }
}

TEST_F(ProcessPosixTest, ReplaceModeEndsWithTheStatusOfAProgramEndedBySignal) {
  const std::string prog = program("prog");
  testing::FakeConsole console;
  try {
    HostProgramRunner(console).run(RunMode::replace, Strings{prog, "signal=15"});
    ADD_FAILURE() << "the run went on";
  } catch (const testing::ExitCalled& called) {
    EXPECT_EQ(called.status, 128 + 15);
  }
}

// A program ended by a signal gets a line that names it and the signal;
// one that exits, whatever its code, gets none.
TEST_F(ProcessPosixTest, RunnerTellsAProgramEndedByASignal) {
  const std::string bin = (m_dir / "bin").string();
  program("bin/show");
  program("own/ish");
  test_support::set_environment("PATH", bin);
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

// A command's line names what it was for, and a program that cannot be
// found or started is told once, however many files it was to open; a
// command line that is too long is told each time.
TEST_F(ProcessPosixTest, RunnerTellsEachProgramOnceAndWhatItWasFor) {
  file("bin/text", "plain text\n", k_plain);
  const std::string bin = (m_dir / "bin").string();
  test_support::set_environment("PATH", bin);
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

}  // namespace
}  // namespace vexlo
