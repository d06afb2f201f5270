// The POSIX host console in forked children of this test: signals,
// terminals, the exit, and inputs that change under it (what every host's
// console shares runs in the test process, console_test.cpp). It takes
// over the process's signals and standard descriptors, and its exit ends
// the process. A child reports what it saw through the console's own output,
// so every case also checks that the bytes arrive as written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/terminal.h"
#include "vexlo/host/console.h"

namespace platform {
namespace {

using test_support::same_mode;
using test_support::write_all;

// A child gives up after this many seconds instead of hanging the test.
constexpr unsigned k_child_deadline = 20;
constexpr int k_poll_deadline_ms = 10000;

struct Outcome {
  std::string out;  // the child's standard output, byte for byte
  int status;       // exit status, or 128 + the signal that ended it
};

std::string describe(std::optional<unsigned char> key) {
  if (!key) return "-";
  char text[8];
  std::snprintf(text, sizeof text, "%02x", *key);
  return text;
}

// A child running a console. `setup` prepares its standard input (and
// whatever else) before the console is made; `body` uses the console and
// returns the status the console then exits with.
class ConsoleChild {
 public:
  ConsoleChild(const std::function<void()>& setup, const std::function<int(Console&)>& body) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    std::fflush(nullptr);  // nothing buffered here may reach the child's output
    m_pid = ::fork();
    if (m_pid == 0) {
      ::alarm(k_child_deadline);
      ::close(out[0]);
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[1]);
      // The bytes as they are, unless the case asks for another locale.
      ::setenv("LC_ALL", "C", 1);
      setup();
      std::unique_ptr<Console> console = make_host_console();
      const int status = body(*console);
      console->exit(status);
    }
    ::close(out[1]);
    m_out = out[0];
  }
  ~ConsoleChild() {
    if (m_pid > 0) finish();
  }

  pid_t pid() const { return m_pid; }

  // Reads the child's output until it holds `marker`; false at its end.
  bool read_until(const std::string& marker) {
    while (m_seen.find(marker) == std::string::npos) {
      if (!read_some()) return false;
    }
    return true;
  }

  Outcome finish() {
    while (read_some()) {
    }
    ::close(m_out);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    return {m_seen, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
  }

 private:
  bool read_some() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(m_out, buffer, sizeof buffer);
      if (n > 0) {
        m_seen.append(buffer, static_cast<std::size_t>(n));
        return true;
      }
      if (n == 0 || errno != EINTR) return false;
    }
  }

  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_seen;
};

// Waits until the process sleeps (blocked in a call) or has ended, so that
// what the test does next comes while it waits.
void await_sleep(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  for (int tries = 0; tries < 10000; ++tries) {
    std::FILE* stat = std::fopen(path.c_str(), "r");
    if (!stat) return;
    char text[512] = {};
    const std::size_t got = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    const char* end_of_name = std::strrchr(text, ')');
    if (got == 0 || !end_of_name || end_of_name[1] == '\0') return;
    const char state = end_of_name[2];
    if (state == 'S' || state == 'Z' || state == 'X') return;
    ::usleep(1000);
  }
}

Outcome run_console(const std::function<void()>& setup, const std::function<int(Console&)>& body) {
  return ConsoleChild(setup, body).finish();
}

// Standard input from a pipe that holds `bytes`; its writer is closed
// unless `keep_writer`, and then returned.
int stdin_from_pipe(const std::string& bytes, bool keep_writer) {
  int fds[2];
  if (::pipe(fds) != 0) ::_exit(90);
  write_all(fds[1], bytes);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
  if (keep_writer) return fds[1];
  ::close(fds[1]);
  return -1;
}

// Polls three times, waits once, polls again: what every input gives.
int poll_wait_poll(Console& console) {
  std::string seen;
  for (int i = 0; i < 3; ++i) seen += "poll:" + describe(console.poll_key()) + " ";
  console.wait_key();
  seen += "wait poll:" + describe(console.poll_key());
  console.write(seen);
  return 0;
}

TEST(HostConsole, WritesTheBytesAsGivenAndFlushesThemAtExit) {
  std::string bytes = "\x83\x6e\x83\x43\r\n";  // Shift-JIS, CR LF kept
  bytes += std::string("\0\x1a\xff\n", 4);
  bytes += std::string(10000, 'x');  // more than one chunk
  bytes += "end\r\n";
  const Outcome got = run_console([] {},
                                  [&](Console& console) {
                                    for (std::size_t pos = 0; pos < bytes.size(); pos += 333)
                                      console.write(bytes.substr(pos, 333));
                                    return 0x29;
                                  });
  EXPECT_EQ(got.status, 0x29);
  EXPECT_EQ(got.out, bytes);
}

// Standard input closed when the console is made: no keys, and the wait
// returns at once.
TEST(HostConsole, AnInputClosedAtTheStartHasNoKeys) {
  const Outcome got = run_console([] { ::close(STDIN_FILENO); }, poll_wait_poll);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "poll:- poll:- poll:- wait poll:-");
}

TEST(HostConsole, InputClosedAfterTheStartHasNoKeys) {
  const Outcome got = run_console([] { stdin_from_pipe("abc", false); },
                                  [](Console& console) {
                                    ::close(STDIN_FILENO);
                                    return poll_wait_poll(console);
                                  });
  EXPECT_EQ(got.out, "poll:- poll:- poll:- wait poll:-");
}

// A run started with standard input closed opens files later; none of them
// may become the keyboard.
TEST(HostConsole, AClosedInputIsNotTakenOverByAFileOpenedLater) {
  const Outcome got = run_console([] { ::close(STDIN_FILENO); },
                                  [](Console& console) {
                                    char name[] = "/tmp/vexlo-console-XXXXXX";
                                    const int fd = ::mkstemp(name);
                                    ::unlink(name);
                                    write_all(fd, "\x03\x03\x03\x03");
                                    ::lseek(fd, 0, SEEK_SET);
                                    console.write("file on " + std::to_string(fd) + " ");
                                    return poll_wait_poll(console);
                                  });
  EXPECT_EQ(got.out.find("file on 0"), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("poll:- poll:- poll:- wait poll:-"), std::string::npos) << got.out;
}

// An empty pipe whose writer is still there: the poll must not block, and
// the wait must block until a byte comes, on a blocking pipe (what every
// host's console does, console_test.cpp, here with the console seen
// asleep) and on a non-blocking one.
TEST(HostConsole, PollNeverBlocksAndWaitWaitsForAByte) {
  for (const bool non_blocking : {false, true}) {
    int writer = -1;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    writer = fds[1];
    ConsoleChild child(
        [&] {
          ::close(fds[1]);
          if (non_blocking) ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
          ::dup2(fds[0], STDIN_FILENO);
          ::close(fds[0]);
        },
        [](Console& console) {
          const std::string first = describe(console.poll_key());
          console.write("empty:" + first + " waiting ");
          console.wait_key();  // flushes "waiting" first
          console.write("poll:" + describe(console.poll_key()));
          return 0;
        });
    ASSERT_TRUE(child.read_until("waiting")) << non_blocking;
    await_sleep(child.pid());
    write_all(writer, "zq");  // our own reader keeps the pipe open whatever the child did
    const Outcome got = child.finish();
    ::close(fds[0]);
    ::close(writer);
    EXPECT_EQ(got.out, "empty:- waiting poll:71") << (non_blocking ? "non-blocking" : "blocking");
  }
}

// Under a UTF-8 locale the Shift-JIS text reaches a pipe in UTF-8, a
// character split between two writes whole; host text keeps its UTF-8 and
// a name that shown() gives is UTF-8 too. Standard error goes the same way.
TEST(HostConsole, AUtf8LocaleGetsUtf8ThroughAPipe) {
  const Outcome got =
      run_console([] { ::setenv("LC_ALL", "C.UTF-8", 1); },
                  [](Console& console) {
                    ::dup2(STDOUT_FILENO, STDERR_FILENO);
                    console.write("\x83");
                    console.write("\x6e\x83\x43\r\n");  // "ハイ"
                    console.write_host("/home/\xE7\x94\xB0/\r\n");
                    console.report("at /home/\xE7\x94\xB0/ " + console.shown("\x83\x6e.TXT"));
                    return 0;
                  });
  EXPECT_EQ(got.out,
            "\xE3\x83\x8F\xE3\x82\xA4\r\n/home/\xE7\x94\xB0/\r\nvexlo: at /home/\xE7\x94\xB0/ "
            "\xE3\x83\x8F.TXT\n");
}

TEST(HostConsole, InterruptEndsWithOneExceptWhileAProgramRuns) {
  const Outcome got = run_console([] { stdin_from_pipe("", false); },
                                  [](Console& console) {
                                    console.before_child();
                                    ::raise(SIGINT);  // the program's, not ours
                                    ::raise(SIGQUIT);
                                    console.write("survived ");
                                    console.after_child();
                                    console.flush();
                                    ::raise(SIGINT);
                                    console.write("not reached");
                                    return 0;
                                  });
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "survived ");
}

TEST(HostConsole, EndingSignalsEndTheProcessBySignal) {
  for (const int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    const Outcome got = run_console([] {},
                                    [sig](Console&) {
                                      ::raise(sig);
                                      return 99;
                                    });
    EXPECT_EQ(got.status, 128 + sig) << strsignal(sig);
  }
}

// Lines written and not yet flushed when a signal ends the process still
// reach standard output, whether a chunk has gone out before them or not.
TEST(HostConsole, LinesWrittenBeforeASignalReachTheOutput) {
  const std::string big(5000, 'b');
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (const bool after_a_chunk : {false, true}) {
      const std::string expected = (after_a_chunk ? big : "") + "line before\r\n";
      const Outcome got = run_console([] { stdin_from_pipe("", false); },
                                      [&](Console& console) {
                                        console.write(expected);
                                        ::raise(sig);
                                        console.write("not reached");
                                        return 99;
                                      });
      const std::string name =
          std::string(strsignal(sig)) + (after_a_chunk ? ", after a chunk" : "");
      EXPECT_EQ(got.status, sig == SIGINT ? 1 : 128 + sig) << name;
      EXPECT_EQ(got.out, expected) << name;
    }
  }
}

// A signal that comes while a flush waits for a full pipe ends the process
// once that flush is done: what was written arrives whole, every write up
// to the end of the flushed text, and no byte twice.
TEST(HostConsole, ASignalDuringAFlushWaitsForItsEnd) {
  constexpr std::size_t k_piece = 1000;
  std::string bytes;
  for (int i = 0; bytes.size() < 200 * k_piece; ++i) bytes += std::to_string(i % 10) + "\r\n";
  bytes.resize(200 * k_piece);
  for (const int sig : {SIGINT, SIGTERM}) {
    ConsoleChild child([] { stdin_from_pipe("", false); },
                       [&](Console& console) {
                         for (std::size_t at = 0; at < bytes.size(); at += k_piece) {
                           console.write(bytes.substr(at, k_piece));
                         }
                         return 99;
                       });
    await_sleep(child.pid());  // blocked on the full pipe
    ::kill(child.pid(), sig);
    const Outcome got = child.finish();
    EXPECT_EQ(got.status, sig == SIGINT ? 1 : 128 + sig) << strsignal(sig);
    EXPECT_GT(got.out.size(), 0u) << strsignal(sig);
    EXPECT_EQ(got.out.size() % k_piece, 0u) << strsignal(sig) << ": a write cut short";
    EXPECT_TRUE(got.out == bytes.substr(0, got.out.size())) << strsignal(sig) << ": bytes changed";
    EXPECT_LT(got.out.size(), bytes.size()) << strsignal(sig) << ": the signal came too late";
  }
}

TEST(HostConsole, SignalsIgnoredAtTheStartStayIgnored) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    const Outcome got = run_console([sig] { ::signal(sig, SIG_IGN); },
                                    [sig](Console& console) {
                                      ::raise(sig);
                                      console.before_child();
                                      console.after_child();
                                      ::raise(sig);
                                      return 5;
                                    });
    EXPECT_EQ(got.status, 5) << strsignal(sig);
  }
}

TEST(HostConsole, DroppedConsoleGivesBackTheSignalHandlingItFound) {
  const Outcome got = run_console(
      [] {
        ::signal(SIGTERM, SIG_IGN);
        { std::unique_ptr<Console> dropped = make_host_console(); }
        struct sigaction interrupt {};
        struct sigaction termination {};
        struct sigaction pipe {};
        ::sigaction(SIGINT, nullptr, &interrupt);
        ::sigaction(SIGTERM, nullptr, &termination);
        ::sigaction(SIGPIPE, nullptr, &pipe);
        write_all(STDOUT_FILENO, interrupt.sa_handler == SIG_DFL &&
                                         termination.sa_handler == SIG_IGN &&
                                         pipe.sa_handler == SIG_DFL
                                     ? "as found"
                                     : "changed");
        ::signal(SIGTERM, SIG_DFL);
      },
      [](Console&) { return 0; });
  EXPECT_EQ(got.out, "as found");
}

// ---------------------------------------------------------------------------
// On a pseudo-terminal: the child is a session leader with the terminal as
// its controlling terminal and standard input; the test watches the mode
// from its own descriptor of the same terminal.

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(m_master, 0);
    ASSERT_EQ(::grantpt(m_master), 0);
    ASSERT_EQ(::unlockpt(m_master), 0);
    m_name = ::ptsname(m_master);
    m_slave = ::open(m_name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(m_slave, 0);
    // The user's mode: a usual interactive one, echoing control keys as ^X.
    ASSERT_EQ(::tcgetattr(m_slave, &m_user), 0);
    m_user.c_lflag |= ECHO | ECHOE | ECHOK | ECHOCTL | ICANON | ISIG | IEXTEN;
    m_user.c_iflag |= ICRNL | IXON;
    m_user.c_oflag |= OPOST | ONLCR;
    m_user.c_cc[VMIN] = 1;
    m_user.c_cc[VTIME] = 0;
    m_user.c_cc[VINTR] = 3;
    ASSERT_EQ(::tcsetattr(m_slave, TCSANOW, &m_user), 0);
    ASSERT_EQ(::tcgetattr(m_slave, &m_user), 0);
    ASSERT_EQ(::pipe(m_control), 0);
  }
  void TearDown() override {
    ::close(m_control[0]);
    ::close(m_control[1]);
    ::close(m_slave);
    ::close(m_master);
  }

  // Child setup: a new session on the terminal, the control pipe's reader
  // kept on descriptor 3.
  std::function<void()> on_terminal() {
    return [this] {
      ::setsid();
      const int fd = ::open(m_name.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) ::_exit(92);
      ::dup2(fd, STDIN_FILENO);
      ::dup2(m_control[0], 3);
      for (const int unused : {fd, m_master, m_slave, m_control[0], m_control[1]}) {
        if (unused > 3) ::close(unused);
      }
    };
  }
  // In the child: waits for the test's go-ahead.
  static void await_go() {
    char byte;
    while (::read(3, &byte, 1) < 0 && errno == EINTR) {
    }
  }
  void go() { write_all(m_control[1], "g"); }

  struct termios mode() const {
    struct termios now {};
    EXPECT_EQ(::tcgetattr(m_slave, &now), 0);
    return now;
  }
  // Reads what the terminal shows until it holds `text`.
  bool shown(const std::string& text) {
    return test_support::read_until_shown(m_master, text, k_poll_deadline_ms);
  }
  void type(const std::string& keys) { write_all(m_master, keys); }

  int m_master = -1;
  int m_slave = -1;
  std::string m_name;
  struct termios m_user {};
  int m_control[2] = {-1, -1};
};

void expect_key_mode(const struct termios& now, const struct termios& user, const char* when) {
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON | ISIG), 0u) << when;
  EXPECT_EQ(now.c_cc[VMIN], 1) << when;
  EXPECT_EQ(now.c_cc[VTIME], 0) << when;
  // Output and line settings stay the user's: the lines keep their look.
  EXPECT_EQ(now.c_oflag, user.c_oflag) << when;
  EXPECT_EQ(now.c_cflag, user.c_cflag) << when;
}

TEST_F(Terminal, KeyModeAroundAProgramAndAtTheEnd) {
  ConsoleChild child(on_terminal(), [](Console& console) {
    console.write("started ");
    console.flush();
    await_go();
    console.enter_key_mode();
    console.write("keys ");
    console.flush();
    await_go();
    console.before_child();
    console.write("child ");
    console.flush();
    await_go();
    console.after_child();
    console.write("back ");
    console.flush();
    await_go();
    return 7;
  });
  ASSERT_TRUE(child.read_until("started"));
  EXPECT_TRUE(same_mode(mode(), m_user)) << "a console alone changes nothing";
  go();
  ASSERT_TRUE(child.read_until("keys"));
  expect_key_mode(mode(), m_user, "key mode");
  go();
  ASSERT_TRUE(child.read_until("child"));
  EXPECT_TRUE(same_mode(mode(), m_user)) << "the program gets the user's mode";
  go();
  ASSERT_TRUE(child.read_until("back"));
  expect_key_mode(mode(), m_user, "after the program");
  go();
  const Outcome got = child.finish();
  EXPECT_EQ(got.status, 7);
  EXPECT_TRUE(same_mode(mode(), m_user)) << "at exit";
}

TEST_F(Terminal, CtrlCIsAKeyAndNothingIsEchoed) {
  ConsoleChild child(on_terminal(), [](Console& console) {
    console.enter_key_mode();
    console.write("keys ");
    console.flush();
    std::optional<unsigned char> key;
    while (!(key = console.poll_key())) ::usleep(1000);
    console.write("poll:" + describe(key) + " ");
    console.wait_key();
    console.write("waited poll:" + describe(console.poll_key()));
    return 0;
  });
  ASSERT_TRUE(child.read_until("keys"));
  type("\x03");
  ASSERT_TRUE(child.read_until("poll:03"));
  type("ab");
  const Outcome got = child.finish();
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "keys poll:03 waited poll:62");
  EXPECT_TRUE(same_mode(mode(), m_user));
  struct pollfd watch {
    m_master, POLLIN, 0
  };
  EXPECT_EQ(::poll(&watch, 1, 0), 0) << "the terminal echoed a key";
}

// Ctrl-C typed while a program runs raises the interrupt for the whole
// foreground group; the console lets it pass and goes on.
TEST_F(Terminal, CtrlCWhileAProgramRunsIsThePrograms) {
  ConsoleChild child(on_terminal(), [](Console& console) {
    console.enter_key_mode();
    console.before_child();
    console.write("child ");
    console.flush();
    await_go();
    console.after_child();
    console.write("alive");
    return 0;
  });
  ASSERT_TRUE(child.read_until("child"));
  type("\x03");
  ASSERT_TRUE(shown("^C")) << "the terminal did not take Ctrl-C as the interrupt";
  go();
  const Outcome got = child.finish();
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "child alive");
  EXPECT_TRUE(same_mode(mode(), m_user));
}

TEST_F(Terminal, SignalsPutTheUserModeBack) {
  struct Case {
    int sig;
    int status;
  };
  for (const Case c : {Case{SIGINT, 1}, Case{SIGTERM, 128 + SIGTERM}, Case{SIGHUP, 128 + SIGHUP},
                       Case{SIGQUIT, 128 + SIGQUIT}}) {
    ConsoleChild child(on_terminal(), [](Console& console) {
      console.enter_key_mode();
      console.write("keys ");
      console.wait_key();  // flushes; then blocks on the terminal
      console.write("not reached");
      return 0;
    });
    ASSERT_TRUE(child.read_until("keys")) << strsignal(c.sig);
    expect_key_mode(mode(), m_user, strsignal(c.sig));
    ::kill(child.pid(), c.sig);
    const Outcome got = child.finish();
    EXPECT_EQ(got.status, c.status) << strsignal(c.sig);
    EXPECT_EQ(got.out, "keys ") << strsignal(c.sig);
    EXPECT_TRUE(same_mode(mode(), m_user)) << strsignal(c.sig);
  }
}

TEST_F(Terminal, DroppingTheConsolePutsTheUserModeBack) {
  const Outcome got = run_console(on_terminal(), [this](Console& console) {
    {
      std::unique_ptr<Console> inner = make_host_console();
      inner->enter_key_mode();
    }
    struct termios now {};
    ::tcgetattr(STDIN_FILENO, &now);
    console.write(same_mode(now, m_user) ? "user mode" : "left in key mode");
    return 0;
  });
  EXPECT_EQ(got.out, "user mode");
}

}  // namespace
}  // namespace platform
