#include "tests/e2e/child_process.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

std::vector<std::string> merged_environment(const std::vector<std::string>& overrides) {
  std::map<std::string, std::string> entries;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    entries[entry.substr(0, entry.find('='))] = entry;
  }
  for (const auto& entry : overrides) entries[entry.substr(0, entry.find('='))] = entry;
  std::vector<std::string> result;
  for (auto& [name, entry] : entries) result.push_back(entry);
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// What failed in the child before its program ran.
struct ChildFailure {
  int step;
  int error_number;
};
enum Step { k_terminal_step, k_directory_step, k_stream_step, k_limit_step, k_exec_step };

// In the child, between fork and exec: only async-signal-safe calls. Tells
// `report` what failed and ends the child.
[[noreturn]] void fail(int report, int step) {
  const ChildFailure failure{step, errno};
  [[maybe_unused]] const ssize_t n = ::write(report, &failure, sizeof failure);
  ::_exit(127);
}

// A stream of the setup onto descriptor `target` in the child.
void set_stream(int value, const std::filesystem::path& file, int target, int terminal,
                int report) {
  if (!file.empty()) {
    const int fd = target == STDIN_FILENO
                       ? ::open(file.c_str(), O_RDONLY)
                       : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || (fd != target && (::dup2(fd, target) < 0 || ::close(fd) != 0)))
      fail(report, k_stream_step);
    return;
  }
  if (value == k_inherited) return;
  if (value == k_closed) {
    ::close(target);
    return;
  }
  const int from = value == k_terminal ? terminal : value;
  if (from == target) {
    // dup2 onto itself would leave FD_CLOEXEC set.
    if (::fcntl(from, F_SETFD, 0) != 0) fail(report, k_stream_step);
  } else if (::dup2(from, target) < 0) {
    fail(report, k_stream_step);
  }
}

[[noreturn]] void become_program(const ChildSetup& setup, char* const* argv, char* const* envp,
                                 int report) {
  if (setup.default_signals) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &fallback, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
  }
  if (setup.own_group) ::setpgid(0, 0);
  int terminal = -1;
  if (!setup.terminal.empty()) {
    ::setsid();
    terminal = ::open(setup.terminal.c_str(), O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) fail(report, k_terminal_step);
  }
  if (!setup.cwd.empty() && ::chdir(setup.cwd.c_str()) != 0) fail(report, k_directory_step);
  set_stream(setup.in, setup.in_file, STDIN_FILENO, terminal, report);
  set_stream(setup.out, setup.out_file, STDOUT_FILENO, terminal, report);
  set_stream(setup.err, setup.err_file, STDERR_FILENO, terminal, report);
  if (terminal > STDERR_FILENO) ::close(terminal);
  if (setup.file_size_limit) {
    const rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) fail(report, k_limit_step);
  }
  ::execve(argv[0], argv, envp);
  fail(report, k_exec_step);
}

std::string describe(const ChildSetup& setup, const ChildFailure& failure) {
  const char* const what[] = {"cannot make the terminal its own", "cannot enter the directory",
                              "cannot set its standard streams", "cannot set its file size limit",
                              "cannot start"};
  return setup.argv[0] + ": " + what[failure.step] + ": " + std::strerror(failure.error_number);
}

}  // namespace

pid_t start_child(const ChildSetup& setup) {
  if (setup.argv.empty()) throw std::runtime_error("no program to start");
  std::vector<std::string> args = setup.argv;
  std::vector<std::string> env = merged_environment(setup.env);
  const std::vector<char*> arg_pointers = pointers(args);
  const std::vector<char*> env_pointers = pointers(env);
  // The child writes what failed here; the exec closes it otherwise.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    throw std::runtime_error("fork");
  }
  if (pid == 0) become_program(setup, arg_pointers.data(), env_pointers.data(), report[1]);
  ::close(report[1]);
  ChildFailure failure{};
  ssize_t n;
  while ((n = ::read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof failure)) {
    wait_child(pid);
    throw std::runtime_error(describe(setup, failure));
  }
  return pid;
}

int exit_status(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

int wait_child(pid_t pid) {
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  return exit_status(wait_status);
}

std::optional<int> wait_for(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace e2e
