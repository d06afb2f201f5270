#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/path_rules.h"
#include "vexlo/host/process.h"

extern char** environ;

namespace platform {

namespace {

static_assert(sizeof(pid_t) <= sizeof(long), "a process id fits the id member");

// High byte of a result whose program did not end by itself.
constexpr int k_ended_by_signal = 0x100;
constexpr int k_end_unknown = k_ended_by_signal | 0xFF;

// Signals the program gets at their defaults: the run ignores the keyboard
// interrupt while a program runs, and may have been started with others
// ignored; the program must see them as any program started from the
// terminal does.
constexpr int k_default_signals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGCHLD};

class SpawnAttributes {
 public:
  SpawnAttributes() { m_ready = ::posix_spawnattr_init(&m_attributes) == 0; }
  ~SpawnAttributes() {
    if (m_ready) ::posix_spawnattr_destroy(&m_attributes);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  // Default signal dispositions and an empty signal mask; false when the
  // attributes cannot be set up.
  bool set_signals() {
    if (!m_ready) return false;
    sigset_t defaults;
    sigset_t empty;
    sigemptyset(&defaults);
    sigemptyset(&empty);
    for (const int sig : k_default_signals) sigaddset(&defaults, sig);
    return ::posix_spawnattr_setsigdefault(&m_attributes, &defaults) == 0 &&
           ::posix_spawnattr_setsigmask(&m_attributes, &empty) == 0 &&
           ::posix_spawnattr_setflags(&m_attributes,
                                      POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
  }
  const posix_spawnattr_t* get() const { return &m_attributes; }

 private:
  posix_spawnattr_t m_attributes;
  bool m_ready = false;
};

// A run started with the child signal ignored would lose every child's
// status (the system reaps them itself); the run needs the default.
void keep_child_status() {
  struct sigaction current;
  if (::sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGCHLD, &fallback, nullptr);
  }
}

bool is_not_found(int error) { return error == ENOENT || error == ENOTDIR; }

int encode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status) & 0xFF;
  if (WIFSIGNALED(status)) return k_ended_by_signal | ((128 + WTERMSIG(status)) & 0xFF);
  return k_end_unknown;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_id(std::exchange(other.m_id, -1)), m_result(other.m_result) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (m_id >= 0) wait();
    m_id = std::exchange(other.m_id, -1);
    m_result = other.m_result;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (m_id >= 0) wait();
}

int ChildProcess::wait() {
  if (m_result) return *m_result;
  if (m_id < 0) return k_end_unknown;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(static_cast<pid_t>(m_id), &status, 0);
  } while (got < 0 && errno == EINTR);
  m_result = got < 0 ? k_end_unknown : encode_status(status);
  m_id = -1;
  return *m_result;
}

StartAttempt start_child(const std::string& path, std::span<const std::string> args) {
  StartAttempt attempt;
  attempt.outcome = StartOutcome::failed;
  // A path that names nothing is told without a process: a search tries
  // three names in every PATH directory. Anything else is left to the
  // start itself, which gives its own error.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 && is_not_found(errno)) {
    attempt.error = errno;
    attempt.outcome = StartOutcome::not_found;
    return attempt;
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  // posix_spawn takes non-const pointers but does not write through them.
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  SpawnAttributes attributes;
  if (!attributes.set_signals()) {
    attempt.error = ENOMEM;
    return attempt;
  }
  keep_child_status();
  pid_t id = -1;
  // posix_spawn, not posix_spawnp: the path is started where it points and
  // nowhere else, and a file that is not a program is refused, never run
  // by a shell. The error of the program's start comes back here.
  const int error =
      ::posix_spawn(&id, path.c_str(), nullptr, attributes.get(), argv.data(), environ);
  if (error != 0) {
    attempt.error = error;
    attempt.outcome = is_not_found(error) ? StartOutcome::not_found : StartOutcome::failed;
    return attempt;
  }
  attempt.outcome = StartOutcome::started;
  attempt.child = ChildProcess(static_cast<long>(id));
  return attempt;
}

std::string start_error_text(int error) { return std::strerror(error); }

std::string signal_text(int signal) {
  const char* text = ::strsignal(signal);
  return text ? text : "";
}

std::optional<std::string> real_program_path(const std::string& program_path) {
  char resolved[PATH_MAX];
  if (program_path.empty() || ::realpath(program_path.c_str(), resolved) == nullptr) {
    return std::nullopt;
  }
  return std::string(resolved);
}

}  // namespace platform
