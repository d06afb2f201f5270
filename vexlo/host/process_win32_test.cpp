// Real child processes on Windows: the ends that are no exit of the
// program's own, the reasons for a failed start in plain words, and the
// wide command line a program gets as Shift-JIS arguments
// (vexlo/testing/child_program.h).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "tests/support/environment.h"
#include "vexlo/host/process.h"
#include "vexlo/run_program.h"
#include "vexlo/testing/child_program.h"
#include "vexlo/testing/fake_console.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;
using testing::Strings;
using ProcessWin32Test = testing::ChildProgramTest;

// An exit code beyond 8 bits is an exception or a forced end (0xC000013A:
// Ctrl-C), never a success, and no end by a signal either.
TEST_F(ProcessWin32Test, AnEndBeyondEightBitsIsNoSuccess) {
  const std::string prog = program("prog.exe");
  for (const char* order : {"exit=3221225786", "exit=256"}) {
    platform::StartAttempt attempt = platform::start_child(prog, Strings{order});
    ASSERT_TRUE(attempt.child) << order;
    const int result = attempt.child->wait();
    EXPECT_EQ(result, 0x100 | 0xFF) << order;
    EXPECT_FALSE(ending_signal(result)) << order;
  }
}

TEST_F(ProcessWin32Test, RunnerGivesTheReasonInPlainWords) {
  const std::string text = file("bin/text", "plain text\n", fs::perms::owner_all);
  const std::string script = file("bin/x.bat", "@echo off\n", fs::perms::owner_all);
  struct Case {
    const char* what;
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"a file that is no program", text,
       "it is no program this Windows runs (a DOS or 16-bit program, or no program at all)"},
      {"a command file", script, "it is a command file, not a program"},
  };
  for (const Case& c : cases) {
    testing::FakeConsole console;
    EXPECT_EQ(HostProgramRunner(console).run(RunMode::wait, Strings{c.path}), k_not_started)
        << c.what;
    ASSERT_EQ(console.reports.size(), 1u) << c.what;
    const std::string start = "cannot start " + c.path + ": " + c.reason;
    EXPECT_EQ(console.reports[0].substr(0, start.size()), start) << c.what;
  }
}

// Started by another program with a wide command line, a program reads its
// arguments from it in Shift-JIS (here without the C runtime's ANSI ones to
// fall back on): '?' for a character without a Shift-JIS form, never a
// look-alike, which could be a separator or a quote.
TEST_F(ProcessWin32Test, AWideCommandLineArrivesInShiftJis) {
  const std::wstring prog = fs::path(program("prog.exe")).wstring();
  std::wstring line = L"\"" + prog + L"\" exit=0 \u30ED\u30B0.txt caf\u00E9 \u2215x \"a b\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(::CreateProcessW(prog.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &started));
  ::WaitForSingleObject(started.hProcess, INFINITE);
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  const Strings argv = child_argv();
  ASSERT_EQ(argv.size(), 6u);
  EXPECT_EQ(argv[1], "exit=0");
  EXPECT_EQ(argv[2], "\x83\x8D\x83\x4F.txt");  // "ログ.txt"
  EXPECT_EQ(argv[3], "caf?");
  EXPECT_EQ(argv[4], "?x") << "a division slash is no \"/\"";
  EXPECT_EQ(argv[5], "a b");
}

}  // namespace
}  // namespace vexlo
