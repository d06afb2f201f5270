// Real child processes on every host: this test binary, started again
// under other names from a scratch directory, plays the program that the
// run starts (vexlo/testing/child_program.h).
#include "vexlo/host/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/environment.h"
#include "tests/support/failing_allocator.h"
#include "vexlo/host/console.h"
#include "vexlo/run_program.h"
#include "vexlo/testing/child_program.h"
#include "vexlo/testing/fake_console.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;
using testing::Strings;
using ProcessTest = testing::ChildProgramTest;
using test_support::set_environment;

constexpr fs::perms k_plain = static_cast<fs::perms>(0644);

// The entries of an environment in one order (a host may keep them in
// another one in the child).
Strings entries(const std::string& environment) {
  Strings sorted = testing::split_at_nul(environment);
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

int run_started(platform::StartAttempt attempt) {
  EXPECT_EQ(attempt.outcome, platform::StartOutcome::started) << "error " << attempt.error;
  return attempt.child ? attempt.child->wait() : k_not_started;
}

TEST_F(ProcessTest, ClassifiesStartFailures) {
  const std::string plain = file("plain", "data\n", k_plain);
  file("sub/keep", "", k_plain);
  struct Case {
    std::string path;
    platform::StartOutcome outcome;
  };
  const Case cases[] = {
      {(m_dir / "missing").string(), platform::StartOutcome::not_found},
      {(m_dir / "nodir/prog").string(), platform::StartOutcome::not_found},
      {plain + "/prog", platform::StartOutcome::not_found},
      {plain, platform::StartOutcome::failed},
      {(m_dir / "sub").string(), platform::StartOutcome::failed},
  };
  for (const Case& c : cases) {
    const platform::StartAttempt attempt = platform::start_child(c.path, Strings{"exit=0"});
    EXPECT_EQ(attempt.outcome, c.outcome) << c.path;
    EXPECT_NE(attempt.error, 0) << c.path;
    EXPECT_FALSE(attempt.child.has_value()) << c.path;
  }
}

TEST_F(ProcessTest, ReportsTheExitCode) {
  const std::string prog = program("prog");
  for (const int code : {0, 3, 255}) {
    const std::string order = "exit=" + std::to_string(code);
    EXPECT_EQ(run_started(platform::start_child(prog, Strings{order})), code) << order;
  }
}

TEST_F(ProcessTest, ChildSeesItsPathArgumentsAndTheEnvironment) {
  const std::string prog = program("dir/prog");
  set_environment("VEXLO_PROCESS_TEST_MARK", "a b\tc");
  const Strings expected_env = entries(testing::own_environment());
  EXPECT_EQ(run_started(platform::start_child(prog, Strings{"exit=0", "two", "\x95\x5C"})), 0);
  set_environment("VEXLO_PROCESS_TEST_MARK", std::nullopt);
  EXPECT_EQ(child_argv(), (Strings{prog, "exit=0", "two", "\x95\x5C"}));
  EXPECT_EQ(entries(testing::read_file(m_dir / "env")), expected_env);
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
  const std::string missing = (m_dir / "nonexistent").string();
  const Case cases[] = {
      {".com before .exe", path_list({first, second}), "tool", in_directory(first, "tool.com")},
      {"earlier directory first", path_list({second, first}), "tool", in_directory(second, "tool")},
      {"entry ending in /", first + "/", "tool", first + "/tool.com"},
      {"never the current directory", path_list({missing, second}), "tool",
       in_directory(second, "tool")},
      {"an empty entry is skipped", path_list({missing, "", second}), "tool",
       in_directory(second, "tool")},
      {"relative entries are skipped", path_list({".", "../cwd", second}), "tool",
       in_directory(second, "tool")},
      {"nothing but empty and relative entries", path_list({"", ".", "../cwd"}), "tool", ""},
      {"a name with a directory part is never searched", first, "./tool", "./tool"},
      {"not found with a directory part", first, "../tool", ""},
      {"not found in PATH", missing, "tool", ""},
  };
  for (const Case& c : cases) {
    forget_child();
    set_environment("PATH", c.path_value);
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
  set_environment("PATH", std::nullopt);
  testing::FakeConsole console;
  EXPECT_EQ(HostProgramRunner(console).run(RunMode::wait, Strings{"tool"}), k_not_started);
}

TEST_F(ProcessTest, RunnerLooksForItsOwnProgramsInItsOwnDirectoryFirst) {
  program("own/lha");
  program("path/lha");
  program("path/ish");
  const std::string path = (m_dir / "path").string();
  set_environment("PATH", path);
  testing::FakeConsole console;
  HostProgramRunner runner(console, (m_dir / "own/").string());
  const Strings lha = {"lha", "exit=4"};

  EXPECT_EQ(runner.run_own(lha), 4);
  EXPECT_EQ(child_argv(), (Strings{(m_dir / "own/").string() + "lha", "exit=4"}));
  // The own directory holds no ish: PATH gives it.
  forget_child();
  EXPECT_EQ(runner.run_own(Strings{"ish", "exit=2"}), 2);
  EXPECT_EQ(child_argv().front(), in_directory(path, "ish"));
  // A configured command of the same name is found through PATH only.
  forget_child();
  EXPECT_EQ(runner.run(RunMode::wait, lha), 4);
  EXPECT_EQ(child_argv().front(), in_directory(path, "lha"));
  EXPECT_EQ(console.reports, Strings{});
}

TEST_F(ProcessTest, RunnerReportsWhyNothingStarted) {
  file("bin/text", "plain text\n", k_plain);
  const std::string bin = (m_dir / "bin").string();
  const std::string own = (m_dir / "own/").string();
  fs::current_path(m_dir);
  struct Case {
    const char* what;
    Strings argv;
    bool own_program;
    Strings reports;
  };
  const std::string long_arg = "work/" + std::string(130, 'a');
  const Case cases[] = {
      {"a configured command not in PATH",
       {"nosuchprogram", "x"},
       false,
       {"cannot find the program \"nosuchprogram\" in the directories of PATH (absolute "
        "entries only)"}},
      {"an own program in neither place",
       {"ish", "log.txt", "/m"},
       true,
       {"cannot find the program \"ish\" in " + own +
        " nor in the directories of PATH (absolute entries only)"}},
      {"a name with a directory part",
       {"./nosuch"},
       false,
       {"cannot find the program \"./nosuch\""}},
      {"a command tail over 126 characters",
       {"ish", long_arg},
       true,
       {"not starting ish: its arguments take 136 characters, more than 126 (shorten the paths: "
        "run vexlo from the log's directory, with a short relative work directory such as w/)"}},
      {"a NUL byte in an argument",
       {"cat", std::string("a\0b", 3)},
       false,
       {"not starting cat: an argument holds a NUL byte"}},
      {"no name: nothing to say", {""}, false, {}},
  };
  set_environment("PATH", bin);
  for (const Case& c : cases) {
    testing::FakeConsole console;
    HostProgramRunner runner(console, own);
    const int result = c.own_program ? runner.run_own(c.argv) : runner.run(RunMode::wait, c.argv);
    EXPECT_EQ(result, k_not_started) << c.what;
    EXPECT_EQ(console.reports, c.reports) << c.what;
    EXPECT_EQ(console.output, "") << c.what;
  }
  // A file that is there but no program: the line gives the system's reason.
  testing::FakeConsole console;
  EXPECT_EQ(HostProgramRunner(console).run(RunMode::wait, Strings{"text"}), k_not_started);
  ASSERT_EQ(console.reports.size(), 1u);
  const std::string start = "cannot start " + in_directory(bin, "text") + ": ";
  EXPECT_EQ(console.reports[0].substr(0, start.size()), start);
  EXPECT_GT(console.reports[0].size(), start.size());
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
  const std::string plain = file("bin/plain", "data\n", k_plain);
  const std::string garbage =
      file("bin/garbage.x", "not a program\n", static_cast<fs::perms>(0755));
  set_environment("PATH", (m_dir / "bin").string());
  struct Case {
    const char* what;
    Strings argv;
    std::optional<int> exit_status;  // none: the run goes on
    int result;                      // when the run goes on
  };
  const Case cases[] = {
      {"a program that ran", {prog, "exit=7"}, 7, 0},
      {"a program that failed", {prog, "exit=1"}, 1, 0},
      {"a path that exists but cannot start", {plain}, 255, 0},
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
  const std::string plain = file("plain", "data\n", k_plain);
  const std::string garbage = file("garbage", "not a program\n", static_cast<fs::perms>(0755));
  for (const std::string& name : {plain, garbage, (m_dir / "missing").string()}) {
    testing::FakeConsole console;
    EXPECT_EQ(HostProgramRunner(console).run(RunMode::wait, Strings{name}), k_not_started) << name;
  }
  // A failed ".com" is not followed by ".exe"; a failed bare name is not
  // followed by ".com".
  file("other", "", k_plain);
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
  set_environment("PATH", path_list({(m_dir / "nonexistent").string(), (m_dir / "bin").string()}));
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
