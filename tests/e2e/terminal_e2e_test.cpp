// vexlo run on a real terminal: the test opens a pseudo-terminal, makes it
// the controlling terminal and standard input of a new session, and starts
// vexlo there (its standard output goes to a pipe, so the bytes can be
// compared as written). The test types keys on the terminal, sends signals,
// and compares the terminal's mode after vexlo with the mode before it.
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
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qorvet/testing/ray_files.h"
#include "vexlo/testing/ish_lines.h"
#include "tests/e2e/harness.h"
#include "tests/support/terminal.h"

extern char** environ;

namespace e2e {
namespace {

using test_support::same_mode;
using test_support::write_all;

using vexlo::testing::ish_header_line;

constexpr int k_deadline_ms = 20000;
const std::string k_hit_any_key = "Hit Any Key\r\n";

// The state letter of a process ('S' sleeping, 'Z' ended, ...), its parent
// and its command name, from /proc; state 0 when it is gone.
struct ProcessInfo {
  char state = 0;
  pid_t parent = 0;
  std::string name;
};

ProcessInfo process_info(pid_t pid) {
  ProcessInfo info;
  std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!stat) return info;
  char text[1024] = {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  const char* open = std::strchr(text, '(');
  const char* close = std::strrchr(text, ')');
  if (got == 0 || !open || !close || close < open) return info;
  info.name.assign(open + 1, close);
  char state = 0;
  int parent = 0;
  if (std::sscanf(close + 1, " %c %d", &state, &parent) == 2) {
    info.state = state;
    info.parent = parent;
  }
  return info;
}

// A child of `parent` named `name` that sleeps (blocked in a call); 0 if
// none turns up in time.
pid_t sleeping_child(pid_t parent, const std::string& name) {
  for (int tries = 0; tries < k_deadline_ms; ++tries) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string id = entry.path().filename().string();
      if (id.empty() || !std::all_of(id.begin(), id.end(), ::isdigit)) continue;
      const ProcessInfo info = process_info(std::stoi(id));
      if (info.parent == parent && info.name == name && info.state == 'S') return std::stoi(id);
    }
    ::usleep(1000);
  }
  return 0;
}

// How vexlo is started: its arguments (the log and the work directory
// unless told), environment entries that replace inherited ones, and which
// of its streams are on the terminal.
struct Launch {
  std::vector<std::string> args = {"log.txt", "work/"};
  std::vector<std::string> env;
  bool output_on_terminal = false;  // standard output too (else a pipe)
  bool keys_from_pipe = false;      // standard input a pipe that type() writes to
};

// vexlo's standard output on the terminal too: the key waits' prompts are
// seen there (with only the keys on the terminal, a key wait is left out).
const Launch k_on_screen{{"log.txt", "work/"}, {}, true, false};

class Terminal : public ::testing::Test {
 protected:
  Terminal() : standins(root.path() / "bin") {
    fs::create_directories(root.path() / "work");
    for (const char* name : {"ish", "lha", "show"}) standins.install(name);
  }

  void SetUp() override {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(m_master, 0);
    ASSERT_EQ(::grantpt(m_master), 0);
    ASSERT_EQ(::unlockpt(m_master), 0);
    m_name = ::ptsname(m_master);
    m_slave = ::open(m_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(m_slave, 0);
    // The user's mode: an interactive terminal that shows control keys as ^X.
    struct termios user {};
    ASSERT_EQ(::tcgetattr(m_slave, &user), 0);
    user.c_lflag |= ECHO | ECHOE | ECHOK | ECHOCTL | ICANON | ISIG | IEXTEN;
    user.c_iflag |= ICRNL;
    user.c_oflag |= OPOST | ONLCR;
    user.c_cc[VINTR] = 3;
    ASSERT_EQ(::tcsetattr(m_slave, TCSANOW, &user), 0);
    m_before = mode();
  }

  void TearDown() override {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      finish();
    }
    close_keys();
    ::close(m_slave);
    ::close(m_master);
  }

  void configure(const char* cfg) { m_program = install_vexlo(root.path() / "prog", cfg); }
  // vexlo installed in the directory `dir` of the test's root.
  void configure_in(const std::string& dir, const char* cfg) {
    m_program = install_vexlo(root.path() / dir, cfg);
  }
  // Another of the built programs in vexlo's place.
  void use_program(const std::string& name) { m_program = bin(name); }
  // A log that carries the files `names` (base name and extension); the
  // decoder stand-in creates them in the work directory during the run.
  void carry(const std::vector<std::pair<std::string, std::string>>& names) {
    std::string log;
    std::vector<std::string> files;
    for (const auto& [base, extension] : names) {
      log += ish_header_line(base, extension) + "\r\n";
      files.push_back((root.path() / "work" / (base + "." + extension)).string());
      fs::remove(files.back());  // left by an earlier run: this run restores it anew
    }
    root.write("log.txt", log);
    standins.script_touch("ish", files);
  }
  // A standard tool under `name` on vexlo's PATH.
  void provide(const std::string& name, const fs::path& tool) {
    fs::create_symlink(tool, standins.dir() / name);
  }

  // Starts vexlo in a new session on the terminal.
  void start(const Launch& launch = {}) {
    std::vector<std::string> args = {m_program};
    args.insert(args.end(), launch.args.begin(), launch.args.end());
    std::vector<std::string> env;
    std::vector<std::string> ours = standins.env();
    ours.insert(ours.end(), launch.env.begin(), launch.env.end());
    const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry; ++entry) {
      const std::string text(*entry);
      const bool replaced = std::any_of(ours.begin(), ours.end(), [&](const std::string& mine) {
        return name_of(mine) == name_of(text);
      });
      if (!replaced) env.push_back(text);
    }
    env.insert(env.end(), ours.begin(), ours.end());
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (auto& arg : args) argv.push_back(arg.data());
    for (auto& entry : env) envp.push_back(entry.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string dir = root.path().string();

    int out[2];
    int keys[2] = {-1, -1};
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    if (launch.keys_from_pipe) {
      ASSERT_EQ(::pipe2(keys, O_CLOEXEC), 0);
    }
    m_pid = ::fork();
    ASSERT_GE(m_pid, 0);
    if (m_pid == 0) {
      // Only calls that are safe between fork and exec from here on.
      ::setsid();
      const int terminal = ::open(m_name.c_str(), O_RDWR | O_NOCTTY);
      if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) ::_exit(120);
      ::dup2(launch.keys_from_pipe ? keys[0] : terminal, STDIN_FILENO);
      ::dup2(launch.output_on_terminal ? terminal : out[1], STDOUT_FILENO);
      ::dup2(terminal, STDERR_FILENO);
      if (terminal > STDERR_FILENO) ::close(terminal);
      if (::chdir(dir.c_str()) != 0) ::_exit(121);
      struct sigaction fallback {};
      fallback.sa_handler = SIG_DFL;
      sigemptyset(&fallback.sa_mask);
      for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &fallback, nullptr);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(122);
    }
    ::close(out[1]);
    m_out = out[0];
    if (launch.keys_from_pipe) {
      ::close(keys[0]);
      m_keys = keys[1];
    }
    m_seen.clear();
  }

  // Reads vexlo's output until it holds `text` `times` times.
  bool printed(const std::string& text, int times = 1) {
    for (;;) {
      int found = 0;
      for (std::size_t at = m_seen.find(text); at != std::string::npos;
           at = m_seen.find(text, at + 1)) {
        ++found;
      }
      if (found >= times) return true;
      struct pollfd watch {
        m_out, POLLIN, 0
      };
      if (::poll(&watch, 1, k_deadline_ms) <= 0) return false;
      char buffer[4096];
      const ssize_t n = ::read(m_out, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      m_seen.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Waits for vexlo's end: everything it printed and its exit status (or
  // 128 + the signal that ended it).
  ProcessResult finish() {
    while (m_out >= 0) {
      struct pollfd watch {
        m_out, POLLIN, 0
      };
      char buffer[4096];
      const ssize_t n =
          ::poll(&watch, 1, k_deadline_ms) > 0 ? ::read(m_out, buffer, sizeof buffer) : 0;
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(m_out);
        m_out = -1;
      } else {
        m_seen.append(buffer, static_cast<std::size_t>(n));
      }
    }
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    return {m_seen, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
  }

  // Keys typed on the terminal, or written to the pipe on standard input.
  void type(const std::string& keys) { write_all(m_keys >= 0 ? m_keys : m_master, keys); }

  void close_keys() {
    if (m_keys >= 0) ::close(m_keys);
    m_keys = -1;
  }

  // Everything the terminal shows from now until it stays quiet for half a
  // second.
  std::string screen() {
    std::string seen;
    for (;;) {
      struct pollfd watch {
        m_master, POLLIN, 0
      };
      if (::poll(&watch, 1, 500) <= 0) return seen;
      char buffer[4096];
      const ssize_t n = ::read(m_master, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return seen;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // What "stty -g" prints for the terminal as it is now.
  std::string stty_of_terminal() const {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(m_slave, STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::execl("/bin/stty", "stty", "-g", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
  }

  // Reads what the terminal shows until it holds `text`.
  bool shown(const std::string& text) {
    return test_support::read_until_shown(m_master, text, k_deadline_ms);
  }
  // Reads the terminal until `texts` have all shown, one after the other
  // (however the reads cut them); false when that does not happen in time.
  bool shown_in_order(const std::vector<std::string>& texts) {
    std::string seen;
    for (;;) {
      std::size_t at = 0;
      bool all = true;
      for (const std::string& text : texts) {
        at = seen.find(text, at);
        if (at == std::string::npos) {
          all = false;
          break;
        }
        at += text.size();
      }
      if (all) return true;
      struct pollfd watch {
        m_master, POLLIN, 0
      };
      if (::poll(&watch, 1, k_deadline_ms) <= 0) return false;
      char buffer[4096];
      const ssize_t n = ::read(m_master, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
  }

  struct termios mode() const {
    struct termios now {};
    EXPECT_EQ(::tcgetattr(m_slave, &now), 0);
    return now;
  }
  bool in_key_mode() const {
    const struct termios now = mode();
    return (now.c_lflag & (ECHO | ICANON | ISIG)) == 0;
  }

  std::vector<std::string> called() const {
    std::vector<std::string> names;
    for (const auto& call : standins.calls()) {
      names.push_back(call.name + (call.argv.size() > 1 ? " " + call.argv.back() : ""));
    }
    return names;
  }

  TempDir root;
  Standins standins;
  struct termios m_before {};
  pid_t m_pid = -1;

 private:
  int m_master = -1;
  int m_slave = -1;
  std::string m_name;
  std::string m_program;
  int m_out = -1;
  int m_keys = -1;
  std::string m_seen;
};

// At A's "Hit Any Key" two Ctrl-C are typed at once: the key wait takes
// the first as its key, and B's key poll finds the second and ends the run
// without clean-up.
TEST_F(Terminal, CtrlCIsTheAwaitedKeyAndThenEndsTheRunAtThePoll) {
  configure("<*****+**>txt show $FILE$\n");
  carry({{"A", "TXT"}, {"B", "TXT"}});
  start(k_on_screen);
  ASSERT_TRUE(shown("Hit Any Key"));
  EXPECT_TRUE(in_key_mode());
  type("\x03\x03");
  const ProcessResult r = finish();
  EXPECT_EQ(r.status, 0x00) << "a command succeeded, the stage field is cleared";
  EXPECT_EQ(called(), (std::vector<std::string>{"ish work/", "show work/A.TXT"}));
  EXPECT_TRUE(fs::exists(root.path() / "work" / "A.TXT")) << "no clean-up after Ctrl-C";
  EXPECT_TRUE(same_mode(mode(), m_before));
}

// Ctrl-C at "Hit Any Key" for the last file: only a key, the run ends as
// usual with its clean-up.
TEST_F(Terminal, CtrlCAtTheLastKeyWaitDoesNotEndTheRun) {
  configure("<*****+**>txt show $FILE$\n");
  carry({{"A", "TXT"}});
  start(k_on_screen);
  ASSERT_TRUE(shown("Hit Any Key"));
  type("\x03");
  const ProcessResult r = finish();
  EXPECT_EQ(r.status, 0x00);
  EXPECT_FALSE(fs::exists(root.path() / "work" / "A.TXT")) << "deleted by the clean-up";
  EXPECT_TRUE(same_mode(mode(), m_before));
}

TEST_F(Terminal, SignalsAtTheKeyWaitPutTheModeBack) {
  struct Case {
    int sig;
    int status;
  };
  for (const Case c : {Case{SIGINT, 1}, Case{SIGTERM, 128 + SIGTERM}, Case{SIGHUP, 128 + SIGHUP}}) {
    const std::string name = strsignal(c.sig);
    fs::remove(standins.dir() / "calls.log");
    fs::remove(standins.dir() / "show.count");
    configure("<*****+**>txt show $FILE$\n");
    carry({{"A", "TXT"}, {"B", "TXT"}});
    start(k_on_screen);
    ASSERT_TRUE(shown("Hit Any Key")) << name;
    EXPECT_TRUE(in_key_mode()) << name;
    ::kill(m_pid, c.sig);
    const ProcessResult r = finish();
    EXPECT_EQ(r.status, c.status) << name;
    EXPECT_EQ(called().size(), 2u) << name << ": B's command never ran";
    EXPECT_TRUE(same_mode(mode(), m_before)) << name;
  }
}

// In replace mode the command gets the terminal in the user's mode (it
// prints the mode it finds), and vexlo ends with the command's status.
TEST_F(Terminal, ReplaceModeHandsOverTheUsersModeAndLeavesIt) {
  provide("stty", "/bin/stty");
  configure("<**-*****>txt stty -g\n");
  carry({{"A", "TXT"}, {"B", "TXT"}});  // B is never reached: the run ends with A's command
  const std::string users_mode = stty_of_terminal();
  ASSERT_FALSE(users_mode.empty());
  start();
  const ProcessResult r = finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, k_banner + users_mode);
  EXPECT_TRUE(fs::exists(root.path() / "work" / "A.TXT")) << "no clean-up after replace mode";
  EXPECT_TRUE(same_mode(mode(), m_before));
}

// Ctrl-C typed while a command runs is the command's interrupt: it ends
// the command, and vexlo goes on with the result.
TEST_F(Terminal, CtrlCWhileACommandRunsEndsOnlyTheCommand) {
  provide("sleep", "/bin/sleep");
  configure("txt sleep 60\n");
  carry({{"A", "TXT"}});
  start();
  const pid_t command = sleeping_child(m_pid, "sleep");
  ASSERT_NE(command, 0) << "the command did not start";
  EXPECT_FALSE(in_key_mode()) << "the command runs with the user's mode";
  type("\x03");
  EXPECT_TRUE(shown("^C")) << "the terminal did not take Ctrl-C as the interrupt";
  const ProcessResult r = finish();
  EXPECT_EQ(r.status, 0x08) << "ended by a signal: no success, and the run ran to its end";
  EXPECT_TRUE(fs::exists(root.path() / "work" / "A.TXT"));
  EXPECT_TRUE(same_mode(mode(), m_before));
}

// An instruction file gives B a pause of three seconds. Ctrl-C typed during
// the pause (the run is busy and in key mode) waits for C's key poll,
// which ends the run: C's command never runs.
TEST_F(Terminal, CtrlCDuringAPauseEndsTheRunAtTheNextPoll) {
  configure("txt show $FILE$\n");
  carry({{"LIST", "VXL"}, {"B", "TXT"}, {"C", "TXT"}});
  const fs::path list = root.write("stage/LIST.VXL", "B.TXT 300\r\nC.TXT 300\r\n");
  standins.script_put("ish", {{list.string(), (root.path() / "work/LIST.VXL").string()}});
  start();
  bool pausing = false;
  for (int tries = 0; tries < k_deadline_ms && !pausing; ++tries) {
    pausing = called().size() == 2 && in_key_mode();  // B's command back, its pause begun
    if (!pausing) ::usleep(1000);
  }
  ASSERT_TRUE(pausing);
  type("\x03");
  const ProcessResult r = finish();
  EXPECT_EQ(r.status, 0x00);
  EXPECT_EQ(called(), (std::vector<std::string>{"ish work/", "show work/B.TXT"}));
  EXPECT_TRUE(same_mode(mode(), m_before));
}

// The locale settings of a UTF-8 desktop and of a plain C setting. C.UTF-8
// is built into the C library, so it exists on every host.
const std::vector<std::string> k_utf8_locale = {"LANG=C.UTF-8", "LC_ALL=", "LC_CTYPE="};
const std::vector<std::string> k_c_locale = {"LANG=C.UTF-8", "LC_ALL=C"};

// "テスト" carried as an archive that yields no member: vexlo names it in
// "テスト.LZHファイルがありません(;_;)".
const std::string k_test_base = "\x83\x65\x83\x58\x83\x67";
const std::string k_no_archive_sjis =
    "\x83\x65\x83\x58\x83\x67.LZH\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC"
    "\x82\xB9\x82\xF1(;_;)";
const std::string k_no_archive_utf8 =
    "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.LZH\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3"
    "\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93(;_;)";
// "( ･･)/使い方 vexlo.exe <ログファイル名> <作業ディレクトリ>"
const std::string k_usage_sjis =
    "( \xA5\xA5)/\x8E\x67\x82\xA2\x95\xFB vexlo.exe <\x83\x8D\x83\x4F\x83\x74\x83\x40\x83\x43"
    "\x83\x8B\x96\xBC> <\x8D\xEC\x8B\xC6\x83\x66\x83\x42\x83\x8C\x83\x4E\x83\x67\x83\x8A>";
const std::string k_usage_utf8 =
    "( \xEF\xBD\xA5\xEF\xBD\xA5)/\xE4\xBD\xBF\xE3\x81\x84\xE6\x96\xB9 vexlo.exe <\xE3\x83\xAD\xE3"
    "\x82\xB0\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE5\x90\x8D> <\xE4\xBD\x9C\xE6\xA5"
    "\xAD\xE3\x83\x87\xE3\x82\xA3\xE3\x83\xAC\xE3\x82\xAF\xE3\x83\x88\xE3\x83\xAA>";

// On a terminal under a UTF-8 locale the Shift-JIS lines arrive in UTF-8:
// a file name from the log, a message, and the usage line; under the C
// locale the same terminal gets the Shift-JIS bytes.
TEST_F(Terminal, AUtf8TerminalShowsTheLinesInUtf8) {
  struct Case {
    std::string name;
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"UTF-8: a carried name", k_utf8_locale, {"log.txt", "work/"}, k_no_archive_utf8},
      {"UTF-8: the usage line", k_utf8_locale, {"a", "b", "c"}, k_usage_utf8},
      {"C: a carried name", k_c_locale, {"log.txt", "work/"}, k_no_archive_sjis},
      {"C: the usage line", k_c_locale, {"a", "b", "c"}, k_usage_sjis},
  };
  configure("txt show $FILE$\n");
  root.write("log.txt", ish_header_line(k_test_base, "LZH") + "\r\n");
  for (const Case& c : cases) {
    start({c.args, c.env, true, false});
    const ProcessResult r = finish();
    const std::string shown = screen();
    EXPECT_NE(shown.find(c.line), std::string::npos) << c.name << ": " << shown;
    EXPECT_NE(shown.find("(c) the vexlo project"), std::string::npos) << c.name;
    // The archive was not restored by this run (0x10), and no command
    // succeeded (0x08).
    EXPECT_EQ(r.status, c.args.size() == 2 ? 0x18 : 0) << c.name;
  }
}

// The report on standard error is converted too: vexlo installed in a
// directory with a Shift-JIS name ("テスト") and no configuration names
// that directory in UTF-8 on both streams of a UTF-8 terminal.
TEST_F(Terminal, AReportOnAUtf8TerminalIsInUtf8) {
  configure_in(k_test_base, nullptr);
  carry({{"A", "TXT"}});
  const std::string utf8_dir = "/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/vexlo.cfg";
  const std::string sjis_dir = "/" + k_test_base + "/vexlo.cfg";
  for (const bool utf8 : {true, false}) {
    start({{"log.txt", "work/"}, utf8 ? k_utf8_locale : k_c_locale, true, false});
    const ProcessResult r = finish();
    const std::string shown = screen();
    const std::string dir = utf8 ? utf8_dir : sjis_dir;
    EXPECT_NE(shown.find(dir + (utf8 ? "\xE3\x83\x95" : "\x83\x74")), std::string::npos)
        << utf8 << ": the name and the message on standard output: " << shown;
    EXPECT_NE(shown.find(dir + ": No such file or directory"), std::string::npos)
        << utf8 << ": the report on standard error: " << shown;
    EXPECT_EQ(r.status, 0x09);
  }
}

// On a terminal a run ends with its summary; a program that is not found
// is told once, with the file and the configuration line, however many
// files it was for.
TEST_F(Terminal, ARunEndsWithItsSummaryAndAMissingProgramIsToldOnce) {
  struct Case {
    const char* cfg;
    std::vector<std::string> lines;
    std::string not_shown;
    int status;
  } cases[] = {
      {"txt show $FILE$\n",
       {"vexlo: 2 files restored, 2 handled, 0 kept, 2 deleted; nothing failed"},
       "cannot find",
       0x00},
      {"# mine\ntxt nosuch $FILE$\n",
       {"vexlo: cannot find the program \"nosuch\" for A.TXT (@CFG@ line 2) in the directories "
        "of PATH (absolute entries only)",
        "vexlo: 2 files restored, 0 handled, 2 kept, 0 deleted; failed: nosuch (2 files)"},
       "for B.TXT",
       0x08},
  };
  for (const Case& c : cases) {
    configure(c.cfg);
    carry({{"A", "TXT"}, {"B", "TXT"}});
    start({{"log.txt", "work/"}, k_c_locale, true, false});
    const ProcessResult r = finish();
    const std::string shown = screen();
    for (std::string line : c.lines) {
      if (const auto at = line.find("@CFG@"); at != std::string::npos)
        line.replace(at, 5, (root.path() / "prog" / "vexlo.cfg").string());
      EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    }
    EXPECT_EQ(shown.find(c.not_shown), std::string::npos) << shown;
    EXPECT_EQ(r.status, c.status);
  }
}

// Carried names with escape sequences (a window title, a screen clear)
// reach a terminal with every control byte as "?": vexlo's lines on
// standard error, the listing of --list and the line of an archive that
// gave no member. A pipe gets the bytes as they are.
TEST_F(Terminal, NamesReachATerminalWithoutTheirControlBytes) {
  configure("txt show $FILE$\n");
  const std::string title = "\x1b]0;X\x07";
  const std::string clear = "\x1b[2J";
  root.write("log.txt",
             ish_header_line(title, "TXT") + "\r\n" + ish_header_line(clear, "LZH") + "\r\n");
  standins.script_touch("ish", {(root.path() / "work" / (clear + ".LZH")).string()});
  for (const bool listing : {false, true}) {
    std::vector<std::string> args = {"log.txt", "work/"};
    if (listing) args.insert(args.begin(), "--list");
    start({args, k_c_locale, true, false});
    finish();
    const std::string shown = screen();
    SCOPED_TRACE(listing ? "--list" : "a run");
    EXPECT_EQ(shown.find("\x1b"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\x07"), std::string::npos) << shown;
    EXPECT_NE(shown.find("?]0;X?.TXT"), std::string::npos) << shown;
    EXPECT_NE(shown.find("?[2J.LZH"), std::string::npos) << shown;
    if (!listing) {
      EXPECT_NE(shown.find("vexlo: ?]0;X?.TXT was not restored by this run"), std::string::npos)
          << shown;
    }
  }
  start({{"--list", "log.txt", "work/"}, k_c_locale, false, false});
  const ProcessResult piped = finish();
  EXPECT_NE(piped.out.find(title + ".TXT  "), std::string::npos) << piped.out;
}

// qorvet the same: a command of the ray file and the usage line in UTF-8
// under a UTF-8 locale, in Shift-JIS under the C locale.
TEST_F(Terminal, QorvetOnAUtf8TerminalShowsUtf8) {
  using namespace std::string_literals;
  use_program("qorvet");
  root.write("demo.ray", qorvet::testing::ray_with_block("C\x83\x66\x83\x82\0"s));
  struct Case {
    std::string name;
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::string line;
  };
  // "F:Command(デモ);" and "( ･･)/使い方 qorvet.exe <rayファイル名>"
  const std::vector<Case> cases = {
      {"UTF-8: a command", k_utf8_locale, {"demo"}, "F:Command(\xE3\x83\x87\xE3\x83\xA2);"},
      {"UTF-8: the usage line",
       k_utf8_locale,
       {},
       "( \xEF\xBD\xA5\xEF\xBD\xA5)/\xE4\xBD\xBF\xE3\x81\x84\xE6\x96\xB9 qorvet.exe "
       "<ray\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE5\x90\x8D>"},
      {"C: a command", k_c_locale, {"demo"}, "F:Command(\x83\x66\x83\x82);"},
  };
  for (const Case& c : cases) {
    start({c.args, c.env, true, false});
    const ProcessResult r = finish();
    const std::string shown = screen();
    EXPECT_NE(shown.find(c.line), std::string::npos) << c.name << ": " << shown;
    EXPECT_EQ(r.status, 0) << c.name;
  }
}

// A pipe gets what a terminal gets: UTF-8 under a UTF-8 locale, so that
// `vexlo log.txt work/ | less` agrees with the commands' own UTF-8 output;
// the Shift-JIS bytes under the C locale.
TEST_F(Terminal, APipeGetsUtf8UnderAUtf8LocaleAndTheBytesUnderC) {
  configure("txt show $FILE$\n");
  root.write("log.txt", ish_header_line(k_test_base, "LZH") + "\r\n");
  start({{"log.txt", "work/"}, k_utf8_locale, false, false});
  EXPECT_EQ(finish().out, k_banner + k_no_archive_utf8 + "\r\n");
  start({{"log.txt", "work/"}, k_c_locale, false, false});
  EXPECT_EQ(finish().out, k_banner + k_no_archive_sjis + "\r\n");
}

// "Hit Any Key" is on the screen before the wait begins, in UTF-8 mode too.
TEST_F(Terminal, HitAnyKeyIsShownBeforeTheWait) {
  configure("<*****+**>txt show $FILE$\n");
  carry({{"A", "TXT"}});
  start({{"log.txt", "work/"}, k_utf8_locale, true, false});
  ASSERT_TRUE(shown("Hit Any Key"));
  type("x");
  EXPECT_EQ(finish().status, 0x00);
}

// A line written before a signal arrives (here the archive's message, just
// before the pause calibration keeps vexlo busy) is on standard output
// after the signal ended the run.
TEST_F(Terminal, ALineWrittenBeforeASignalArrivesIsOnTheOutput) {
  for (const int sig : {SIGINT, SIGTERM}) {
    fs::remove(standins.dir() / "calls.log");
    configure("txt show $FILE$\n");
    root.write("log.txt", ish_header_line(k_test_base, "LZH") + "\r\n" +
                              ish_header_line("LIST", "VXL") + "\r\n");
    // Delivered by this run's decoder: only such an instruction file is read.
    const fs::path list = root.write("stage/LIST.VXL", "B.TXT 300\r\n");
    standins.script_put("ish", {{list.string(), (root.path() / "work/LIST.VXL").string()}});
    start();
    bool calibrating = false;
    for (int tries = 0; tries < k_deadline_ms && !calibrating; ++tries) {
      // ish has run; the archive it did not restore is reported at once,
      // and lha is never started for it.
      calibrating = called().size() == 1;
      if (!calibrating) ::usleep(1000);
    }
    ASSERT_TRUE(calibrating) << strsignal(sig);
    ::usleep(300000);  // well inside the calibration's one to two seconds
    ::kill(m_pid, sig);
    const ProcessResult r = finish();
    EXPECT_EQ(r.status, sig == SIGINT ? 1 : 128 + sig) << strsignal(sig);
    EXPECT_EQ(r.out, k_banner + k_no_archive_sjis + "\r\n") << strsignal(sig);
    EXPECT_EQ(called().size(), 1u) << strsignal(sig) << ": no command ran";
  }
}

// An instruction file gives B a pause of 65535 hundredths (eleven
// minutes). A Ctrl-C byte typed during it, on the terminal or through a
// pipe, ends the pause within a second, and C's key poll then ends the run
// as after a Ctrl-C at a poll: no further command, no clean-up.
TEST_F(Terminal, CtrlCEndsALongPauseAndThenTheRun) {
  for (const bool pipe : {false, true}) {
    const std::string name = pipe ? "pipe" : "terminal";
    fs::remove(standins.dir() / "calls.log");
    configure("txt show $FILE$\n");
    carry({{"LIST", "VXL"}, {"B", "TXT"}, {"C", "TXT"}});
    const fs::path list = root.write("stage/LIST.VXL", "B.TXT 65535\r\nC.TXT 300\r\n");
    standins.script_put("ish", {{list.string(), (root.path() / "work/LIST.VXL").string()}});
    start({{"log.txt", "work/"}, {}, false, pipe});
    bool pausing = false;
    for (int tries = 0; tries < k_deadline_ms && !pausing; ++tries) {
      pausing = called().size() == 2 && (pipe || in_key_mode());  // B's command back
      if (!pausing) ::usleep(1000);
    }
    ASSERT_TRUE(pausing) << name;
    ::usleep(200000);
    const auto typed = std::chrono::steady_clock::now();
    type("\x03");
    const ProcessResult r = finish();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - typed).count();
    EXPECT_LT(took, 1.0) << name;
    EXPECT_EQ(r.status, 0x00) << name;
    EXPECT_EQ(r.out, k_banner) << name;
    EXPECT_EQ(called(), (std::vector<std::string>{"ish work/", "show work/B.TXT"})) << name;
    EXPECT_TRUE(fs::exists(root.path() / "work" / "B.TXT")) << name << ": no clean-up";
    EXPECT_TRUE(same_mode(mode(), m_before)) << name;
    close_keys();
  }
}

// The sample log opened with the default configuration and the real ish,
// lha, iconv and ls, as a new user opens it.
class DefaultConfiguration : public Terminal {
 protected:
  DefaultConfiguration() {
    const fs::path own = root.path() / "libexec" / "vexlo";
    fs::create_directories(own);
    fs::create_symlink(bin("ish"), own / "ish");
    fs::create_symlink(bin("lha"), own / "lha");
    provide("iconv", "/usr/bin/iconv");
    provide("ls", "/bin/ls");
    root.write("log.txt", read_file(k_sample / "log.txt"));
  }

  // A fresh work directory, and vexlo with `cfg` beside it.
  void fresh(const std::string& cfg) {
    fs::remove_all(root.path() / "work");
    fs::create_directories(root.path() / "work");
    configure(cfg.c_str());
  }

  const fs::path k_sample = VEXLO_SAMPLE_DIR;
  const std::string m_default = read_file(k_sample / ".." / "config" / "vexlo.cfg");
};

// On the screen each command is announced on standard error with its file
// and rule, and after each text the run waits for a key.
TEST_F(DefaultConfiguration, ShowsOneTextAtATimeEachWithItsFileAndRule) {
  fresh(m_default);
  start({{"log.txt", "work/"}, k_c_locale, true, false});
  const std::string cfg = (root.path() / "prog" / "vexlo.cfg").string();
  for (const char* text : {"README.TXT", "HELLO.TXT", "NOTES.DOC"}) {
    const std::string rule = std::string(text).ends_with("DOC") ? "doc" : "txt";
    ASSERT_TRUE(shown_in_order(
        {std::string("vexlo: ") + text + ", rule \"" + rule + "\" (" + cfg, "Hit Any Key"}))
        << text;
    ::usleep(200 * 1000);
    EXPECT_EQ(::waitpid(m_pid, nullptr, WNOHANG), 0) << text << ": the run waits for the key";
    type("x");
  }
  ASSERT_TRUE(shown("vexlo: DATA.BIN, rule \"???\" (" + cfg + " line"));
  EXPECT_EQ(finish().status, 0x00);
  EXPECT_TRUE(same_mode(mode(), m_before));
}

// Standard output into a pipe while the keys come from the terminal: the
// bytes of the configuration without key waits (the default before it had
// them), no label among them, and no key awaited.
TEST_F(DefaultConfiguration, APipeGetsTheBytesItGotWithoutTheKeyWaits) {
  std::string no_waits = m_default;
  for (std::size_t at; (at = no_waits.find("<*****+-->")) != std::string::npos;)
    no_waits.replace(at, 10, "<******-->");
  ASSERT_NE(no_waits, m_default);
  std::vector<std::string> outputs;
  for (const std::string& cfg : {no_waits, m_default}) {
    fresh(cfg);
    start({{"log.txt", "work/"}, k_c_locale, false, false});
    const ProcessResult r = finish();
    EXPECT_EQ(r.status, 0x00);
    outputs.push_back(r.out);
    EXPECT_NE(screen().find("vexlo: README.TXT, rule \"txt\""), std::string::npos)
        << "the labels are on the terminal";
  }
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_EQ(outputs[1].find("Hit Any Key"), std::string::npos) << outputs[1];
  EXPECT_EQ(outputs[1].find("vexlo:"), std::string::npos) << outputs[1];
  EXPECT_NE(outputs[1].find("README.TXT 91 ok\r\nGAME.LZH 511 ok\r\n"), std::string::npos)
      << outputs[1];
}

// Opened again into the same work directory: one line tells of the files
// that were there, the summary counts the archive that stays as kept and
// names that as what made ish and lha fail; no line names an option.
TEST_F(DefaultConfiguration, OpenedAgainTheSummaryCountsWhatStays) {
  fresh(m_default);
  start({{"log.txt", "work/"}, k_c_locale, false, true});
  close_keys();
  ASSERT_EQ(finish().status, 0x00);
  screen();
  start({{"log.txt", "work/"}, k_c_locale, false, false});
  const ProcessResult r = finish();
  const std::string shown = screen();
  EXPECT_EQ(r.status, 0x18);
  EXPECT_NE(shown.find("vexlo: 4 files were already in work/ and were kept (and GAME.LZH with "
                       "them: it was not fully extracted); use an empty work directory"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("vexlo: 1 file restored, 0 handled, 1 kept, 0 deleted; failed: ish or lha "
                       "(4 files were already in work/)"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("-o"), std::string::npos) << shown;
  EXPECT_TRUE(fs::exists(root.path() / "work/GAME.LZH"));
}

}  // namespace
}  // namespace e2e
