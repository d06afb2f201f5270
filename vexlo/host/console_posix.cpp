#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/sjis_utf8.h"
#include "vexlo/host/console.h"
#include "vexlo/host/console_output_posix.h"
#include "vexlo/host/input_copy.h"
#include "vexlo/host/key_read_ahead.h"

namespace platform {

namespace {

constexpr int k_keyboard = STDIN_FILENO;
constexpr int k_output = STDOUT_FILENO;
constexpr int k_exit_on_interrupt = 1;

// What the signal handlers need, kept where they may read it: the user's
// own terminal mode, and whether the terminal may be out of it now.
struct termios g_user_mode;
volatile std::sig_atomic_t g_mode_changed = 0;

void put_user_mode_back() {
  if (g_mode_changed) ::tcsetattr(k_keyboard, TCSANOW, &g_user_mode);
}

// A keyboard interrupt while no program runs: the run ends with status 1.
// Termination, hang-up and quit: the process still dies of the signal, as
// its caller expects. Either way the lines written so far reach standard
// output first, the terminal gets the user's mode back, and a copy of
// standard input goes. Called by the handlers, or after a flush that a
// signal arrived in.
[[noreturn]] void end_for_signal(int sig) {
  console_output::write_out_from_handler();
  put_user_mode_back();
  remove_input_copy();
  if (sig == SIGINT) ::_exit(k_exit_on_interrupt);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  ::raise(sig);
  sigset_t pending;
  sigemptyset(&pending);
  sigaddset(&pending, sig);
  ::sigprocmask(SIG_UNBLOCK, &pending, nullptr);  // delivered here, at its default
  ::_exit(128 + sig);
}

// During a flush the signal waits for the flush's end, so that no byte is
// written twice.
void on_ending_signal(int sig) {
  if (console_output::defer_during_flush(sig)) return;
  end_for_signal(sig);
}

enum class Handled { interrupt, ending, ignored };

struct SignalRule {
  int sig;
  Handled how;
};

constexpr SignalRule k_signal_rules[] = {
    {SIGINT, Handled::interrupt},
    {SIGTERM, Handled::ending},
    {SIGHUP, Handled::ending},
    {SIGQUIT, Handled::ending},
    // Output to a reader that went away is lost, as on a console that
    // cannot refuse bytes; the run itself goes on.
    {SIGPIPE, Handled::ignored},
};
constexpr std::size_t k_signal_count = sizeof k_signal_rules / sizeof k_signal_rules[0];

struct sigaction disposition(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // One handler at a time: none may interrupt another's restore.
  for (const SignalRule& rule : k_signal_rules) sigaddset(&action.sa_mask, rule.sig);
  return action;
}

// Standard input, output and error that are closed get the null device,
// so that the lowest free descriptor a later open takes is never one of
// them.
void open_missing_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = ::open("/dev/null", O_RDWR);
      if (opened != fd && opened >= 0) ::close(opened);  // fd was taken meanwhile
    }
  }
}

void set_mode(const struct termios& mode) {
  while (::tcsetattr(k_keyboard, TCSANOW, &mode) == -1 && errno == EINTR) {
  }
}

enum class ReadOutcome { key, end, not_yet };

struct KeyRead {
  ReadOutcome outcome;
  unsigned char key = 0;
};

KeyRead read_one_byte() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = ::read(k_keyboard, &byte, 1);
    if (got == 1) return {ReadOutcome::key, byte};
    if (got == 0) return {ReadOutcome::end};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReadOutcome::not_yet};
    return {ReadOutcome::end};  // an input that fails is as good as ended
  }
}

// Waits until `fd` is ready for `events`; false when it never will be.
bool await(int fd, short events) {
  struct pollfd watch {
    fd, events, 0
  };
  for (;;) {
    const int ready = ::poll(&watch, 1, -1);
    if (ready > 0) return (watch.revents & POLLNVAL) == 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

class HostConsole final : public KeyReadAheadConsole {
 public:
  HostConsole();
  ~HostConsole() override;
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  void write(std::string_view bytes) override;
  void write_host(std::string_view text) override;
  std::string shown(std::string_view name) const override;
  void flush() override;
  void report(std::string_view line) override;
  void report_lines(std::span<const std::string> lines) override;
  bool reports_on_terminal() const override { return m_stderr_terminal; }
  bool output_on_terminal() const override { return m_stdout_terminal; }
  bool key_prompt_seen() const override { return !m_terminal || m_stdout_terminal; }
  void enter_key_mode() override;
  void before_child() override;
  void after_child() override;
  [[noreturn]] void exit(int status) override;

 private:
  void put(std::string_view bytes);
  void end_text();
  std::optional<unsigned char> read_waiting_key() override;
  void await_key() override;
  void set_key_mode();
  void set_user_mode();
  void handle(std::size_t rule, bool during_child);

  console_text::StandardText m_text;  // UTF-8 under a UTF-8 locale
  bool m_stderr_terminal = false;
  bool m_stdout_terminal = false;
  std::string m_converted;  // room for one write's converted text
  bool m_terminal = false;  // standard input is a terminal whose mode is known
  bool m_key_mode = false;  // the command stage asked for key mode
  // Standard input is not a terminal and has reached its end: no key can
  // come any more, so the poll before every file costs no system call.
  bool m_input_ended = false;
  struct sigaction m_found[k_signal_count];  // what the process had before
};

HostConsole::HostConsole() {
  open_missing_standard_descriptors();
  g_mode_changed = 0;
  m_terminal = ::isatty(k_keyboard) == 1 && ::tcgetattr(k_keyboard, &g_user_mode) == 0;
  m_stderr_terminal = ::isatty(STDERR_FILENO) == 1;
  m_stdout_terminal = ::isatty(STDOUT_FILENO) == 1;
  for (std::size_t rule = 0; rule < k_signal_count; ++rule) {
    ::sigaction(k_signal_rules[rule].sig, nullptr, &m_found[rule]);
    handle(rule, false);
  }
}

HostConsole::~HostConsole() {
  end_text();
  set_user_mode();
  for (std::size_t rule = 0; rule < k_signal_count; ++rule) {
    ::sigaction(k_signal_rules[rule].sig, &m_found[rule], nullptr);
  }
}

// Installs the rule's disposition. A signal that the process was started
// with ignored stays ignored (a job in the background keeps ignoring the
// interrupt), and while a program runs the interrupt and quit belong to it.
void HostConsole::handle(std::size_t rule, bool during_child) {
  const SignalRule& how = k_signal_rules[rule];
  void (*handler)(int) = SIG_IGN;
  if (m_found[rule].sa_handler != SIG_IGN) {
    if (how.how != Handled::ignored) handler = on_ending_signal;
    if (during_child && (how.sig == SIGINT || how.sig == SIGQUIT)) handler = SIG_IGN;
  }
  const struct sigaction action = disposition(handler);
  ::sigaction(how.sig, &action, nullptr);
}

void HostConsole::write(std::string_view bytes) {
  const std::string_view shown = m_text.text(bytes, m_converted);
  if (m_text.converts()) console_output::set_lead_held(m_text.holding());
  put(shown);
}

void HostConsole::write_host(std::string_view text) {
  const std::string_view shown = m_text.host(text, m_converted);
  if (m_text.converts()) console_output::set_lead_held(false);
  put(shown);
}

std::string HostConsole::shown(std::string_view name) const { return m_text.name(name); }

void HostConsole::put(std::string_view bytes) {
  for (bytes = console_output::append(bytes); !bytes.empty();
       bytes = console_output::append(bytes)) {
    flush();
  }
  if (console_output::pending() >= console_output::k_chunk) flush();
}

void HostConsole::flush() {
  if (const int sig = console_output::flush()) end_for_signal(sig);
}

// The text ends: a character left incomplete shows as U+FFFD.
void HostConsole::end_text() {
  if (m_text.holding()) {
    const std::string_view rest = m_text.finish(m_converted);
    console_output::set_lead_held(false);
    put(rest);
  }
  flush();
}

void HostConsole::report(std::string_view line) {
  const std::string one(line);
  report_lines(std::span<const std::string>(&one, 1));
}

void HostConsole::report_lines(std::span<const std::string> lines) {
  // Standard output first, so that a reader of both streams sees the
  // report after the lines it follows.
  flush();
  std::string text;
  for (const std::string& line : lines) {
    text += "vexlo: ";
    text.append(m_stderr_terminal ? names::without_control_bytes(m_text.error_line(line))
                                  : m_text.error_line(line));
    text.push_back('\n');
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (!(wrote < 0 && errno == EINTR)) {
      break;
    }
  }
}

void HostConsole::set_key_mode() {
  struct termios keys = g_user_mode;
  // No echo, no line editing, and the interrupt, quit and suspend
  // characters arrive as keys (Ctrl-C as the byte 3). Output is left alone.
  keys.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  g_mode_changed = 1;  // before the change: a restore too many does no harm
  set_mode(keys);
}

void HostConsole::set_user_mode() {
  if (!g_mode_changed) return;
  set_mode(g_user_mode);
  g_mode_changed = 0;
}

void HostConsole::enter_key_mode() {
  flush();
  if (!m_terminal) return;
  m_key_mode = true;
  set_key_mode();
}

// A key that is waiting on standard input, or none; never blocks.
std::optional<unsigned char> HostConsole::read_waiting_key() {
  if (m_input_ended) return std::nullopt;
  struct pollfd watch {
    k_keyboard, POLLIN, 0
  };
  int ready;
  do {
    ready = ::poll(&watch, 1, 0);
  } while (ready < 0 && errno == EINTR);
  // Readable, or at its end (then the read finds no byte at once).
  if (ready <= 0 || (watch.revents & (POLLIN | POLLHUP)) == 0) return std::nullopt;
  const KeyRead got = read_one_byte();
  if (got.outcome == ReadOutcome::end && !m_terminal) m_input_ended = true;
  if (got.outcome != ReadOutcome::key) return std::nullopt;
  return got.key;
}

void HostConsole::await_key() {
  if (m_input_ended) return;
  for (;;) {
    const KeyRead got = read_one_byte();
    if (got.outcome == ReadOutcome::end && !m_terminal) m_input_ended = true;
    if (got.outcome != ReadOutcome::not_yet) return;
    if (!await(k_keyboard, POLLIN)) return;  // an input that never delivers
  }
}

void HostConsole::before_child() {
  flush();
  // Ignored first, so that Ctrl-C typed once the user's mode is back goes
  // to the program alone.
  for (std::size_t rule = 0; rule < k_signal_count; ++rule) handle(rule, true);
  set_user_mode();
}

void HostConsole::after_child() {
  if (m_key_mode) set_key_mode();
  for (std::size_t rule = 0; rule < k_signal_count; ++rule) handle(rule, false);
}

void HostConsole::exit(int status) {
  end_text();
  set_user_mode();
  std::exit(status);
}

}  // namespace

std::unique_ptr<Console> make_host_console() { return std::make_unique<HostConsole>(); }

}  // namespace platform
