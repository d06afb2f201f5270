// The host console in the test process, on every host, in the C locale:
// standard output into a file or a pipe nobody reads, keys from pipes,
// files and the null device.
#include "vexlo/host/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/environment.h"
#include "tests/support/standard_streams.h"

namespace platform {
namespace {

using test_support::InputKind;
using test_support::StandardInputFrom;
using test_support::StandardOutputCapture;

// The bytes as they are: a UTF-8 locale would have the console convert.
class InTheCLocale {
 public:
  InTheCLocale() : m_all("LC_ALL", "C") {}

 private:
  test_support::ScopedVariable m_all;
};

std::string describe(std::optional<unsigned char> key) {
  if (!key) return "-";
  char text[8];
  std::snprintf(text, sizeof text, "%02x", *key);
  return text;
}

TEST(HostConsole, WritesTheBytesAsGivenAndFlushesThemWhenDropped) {
  const InTheCLocale c_locale;
  std::string bytes = "\x83\x6e\x83\x43\r\n";  // Shift-JIS, CR LF kept
  bytes += std::string("\0\x1a\xff\n", 4);
  bytes += std::string(10000, 'x');  // more than one chunk
  bytes += "end\r\n";
  std::string out;
  {
    const StandardOutputCapture capture;
    {
      const std::unique_ptr<Console> console = make_host_console();
      for (std::size_t pos = 0; pos < bytes.size(); pos += 333) {
        console->write(bytes.substr(pos, 333));
      }
    }
    out = capture.taken();
  }
  EXPECT_EQ(out, bytes);
}

TEST(HostConsole, FlushPutsOutputAheadOfWhatOthersWriteToTheSameOutput) {
  const InTheCLocale c_locale;
  std::string out;
  {
    const StandardOutputCapture capture;
    {
      const std::unique_ptr<Console> console = make_host_console();
      console->write("ours ");
      console->flush();
      test_support::write_standard_output("theirs ");
      console->write("ours again");
    }
    out = capture.taken();
  }
  EXPECT_EQ(out, "ours theirs ours again");
}

TEST(HostConsole, KeysFromInputsThatAreNotATerminal) {
  const InTheCLocale c_locale;
  struct Case {
    const char* what;
    InputKind kind;
    std::string bytes;
    std::string seen;
  };
  const Case cases[] = {
      {"pipe with bytes", InputKind::pipe, "\x03x", "poll:03 poll:78 poll:- wait poll:-"},
      {"pipe at its end", InputKind::pipe, "", "poll:- poll:- poll:- wait poll:-"},
      {"wait takes one byte", InputKind::pipe, "abcd", "poll:61 poll:62 poll:63 wait poll:-"},
      {"file", InputKind::file, "k\x03", "poll:6b poll:03 poll:- wait poll:-"},
      {"null device", InputKind::null_device, "", "poll:- poll:- poll:- wait poll:-"},
  };
  for (const Case& c : cases) {
    std::string seen;
    {
      const StandardInputFrom input(c.kind, c.bytes);
      const std::unique_ptr<Console> console = make_host_console();
      // Polls three times, waits once, polls again.
      for (int i = 0; i < 3; ++i) seen += "poll:" + describe(console->poll_key()) + " ";
      console->wait_key();
      seen += "wait poll:" + describe(console->poll_key());
    }
    EXPECT_EQ(seen, c.seen) << c.what;
  }
}

// An empty pipe whose writer is still there: the poll does not block, and
// the wait waits until a byte comes.
TEST(HostConsole, PollNeverBlocksAndWaitWaitsForAByte) {
  const InTheCLocale c_locale;
  StandardInputFrom input(InputKind::open_pipe, "");
  std::string seen;
  std::promise<void> waiting;
  std::thread typist([&input, ready = waiting.get_future()]() mutable {
    ready.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    input.write("zq");
  });
  {
    const std::unique_ptr<Console> console = make_host_console();
    seen = "empty:" + describe(console->poll_key());
    waiting.set_value();
    console->wait_key();
    seen += " poll:" + describe(console->poll_key());
  }
  typist.join();
  EXPECT_EQ(seen, "empty:- poll:71");
}

// Keys read ahead during a pause: a Ctrl-C among them is the next key that
// a poll finds; the others follow in the order typed.
TEST(HostConsole, KeysReadAheadDuringAPauseStayForThePolls) {
  const InTheCLocale c_locale;
  struct Case {
    const char* what;
    std::string input;
    std::string seen;
  };
  const Case cases[] = {
      {"Ctrl-C among other keys",
       "ab\x03"
       "c",
       "ctrl-c:yes poll:03 poll:61 poll:62 poll:63 poll:-"},
      {"no Ctrl-C", "ab", "ctrl-c:no poll:61 poll:62 poll:- poll:- poll:-"},
      {"nothing typed", "", "ctrl-c:no poll:- poll:- poll:- poll:- poll:-"},
  };
  for (const Case& c : cases) {
    std::string seen = "ctrl-c:";
    {
      const StandardInputFrom input(InputKind::pipe, c.input);
      const std::unique_ptr<Console> console = make_host_console();
      seen += console->interrupt_typed() ? "yes" : "no";
      for (int i = 0; i < 5; ++i) seen += " poll:" + describe(console->poll_key());
    }
    EXPECT_EQ(seen, c.seen) << c.what;
  }
  std::string waited;
  {
    const StandardInputFrom input(InputKind::pipe, "xy");
    const std::unique_ptr<Console> console = make_host_console();
    console->interrupt_typed();
    console->wait_key();  // takes the x read ahead
    waited = "poll:" + describe(console->poll_key());
  }
  EXPECT_EQ(waited, "poll:79");
}

// Output that nobody reads any more is lost; the run goes on.
TEST(HostConsole, OutputToAGoneReaderDoesNotEndTheRun) {
  const InTheCLocale c_locale;
  {
    const test_support::StandardOutputToGoneReader nowhere;
    const std::unique_ptr<Console> console = make_host_console();
    console->write(std::string(10000, 'x'));
    console->flush();
    console->write("nobody reads this");
  }
  SUCCEED() << "still running";
}

// A report goes to standard error with "vexlo: " in front, once what was
// written before it has reached standard output, and each line of several
// ends with the host's line end.
TEST(HostConsole, ReportsGoToStandardErrorAfterTheOutputBeforeThem) {
  const InTheCLocale c_locale;
  std::string output_at_report;
  std::string output;
  std::string errors;
  {
    const StandardOutputCapture out;
    const StandardOutputCapture err(test_support::Stream::error);
    {
      const std::unique_ptr<Console> console = make_host_console();
      console->write("before ");
      console->report("one");
      output_at_report = out.taken();
      const std::vector<std::string> lines = {"two", "three"};
      console->report_lines(lines);
      console->write("after");
    }
    output = out.taken();
    errors = err.taken();
  }
  EXPECT_EQ(output_at_report, "before ");
  EXPECT_EQ(output, "before after");
  const bool lf = errors == "vexlo: one\nvexlo: two\nvexlo: three\n";
  const bool cr_lf = errors == "vexlo: one\r\nvexlo: two\r\nvexlo: three\r\n";
  EXPECT_TRUE(lf || cr_lf) << errors;
}

}  // namespace
}  // namespace platform
