// The host console in the test process, on every host: standard output
// into a file, keys from pipes, files and the null device.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/standard_streams.h"

namespace platform {
namespace {

using test_support::InputKind;
using test_support::StandardInputFrom;
using test_support::StandardOutputCapture;

std::string describe(std::optional<unsigned char> key) {
  if (!key) return "-";
  char text[8];
  std::snprintf(text, sizeof text, "%02x", *key);
  return text;
}

TEST(HostConsole, WritesTheBytesAsGivenAndFlushesThemWhenDropped) {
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

}  // namespace
}  // namespace platform
