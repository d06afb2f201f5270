#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "lha/signal_cleanup.h"

namespace lha {
namespace {

constexpr int k_cleanup_signals[] = {SIGTERM, SIGINT, SIGHUP};

// Read by the handler: only a fixed buffer and a flag that says it holds a
// whole name.
char g_temp_path[PATH_MAX + 1];
volatile sig_atomic_t g_temp_registered = 0;

extern "C" void remove_temp_and_die(int signal_number) {
  const int saved = errno;
  if (g_temp_registered) ::unlink(g_temp_path);
  g_temp_registered = 0;
  ::signal(signal_number, SIG_DFL);  // then die of it, as without a handler
  ::raise(signal_number);
  errno = saved;
}

// Fills the six "X" at the end of `path` with letters and digits.
void fill_unique_part(char* path) {
  static constexpr char k_digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t state = 0;
  if (state == 0 && ::getentropy(&state, sizeof state) != 0) state = 0;
  state ^= static_cast<std::uint64_t>(::getpid()) << 32 | 1;
  char* x = path + std::strlen(path) - 6;
  for (int i = 0; i < 6; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    x[i] = k_digits[state % (sizeof k_digits - 1)];
  }
}

// A new file under a fresh name made from `path`, created exclusively (it
// never opens an existing file or follows a link) with the usual
// permissions, 0666 less the umask.
int create_exclusive(char* path) {
  constexpr int k_tries = 100;
  int fd = -1;
  for (int i = 0; i < k_tries; ++i) {
    fill_unique_part(path);
    fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) break;
  }
  return fd;
}

sigset_t cleanup_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : k_cleanup_signals) sigaddset(&set, s);
  return set;
}

}  // namespace

void install_signal_cleanup() {
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = remove_temp_and_die;
  action.sa_mask = cleanup_set();
  for (const int s : k_cleanup_signals) {
    struct sigaction old {};
    // A signal ignored by the parent stays ignored.
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

int create_registered_temp_file(const std::string& pattern, std::string& path) {
  if (pattern.size() > PATH_MAX || pattern.size() < 6) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const sigset_t set = cleanup_set();
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &set, &old);
  g_temp_registered = 0;
  std::memcpy(g_temp_path, pattern.c_str(), pattern.size() + 1);
  const int fd = create_exclusive(g_temp_path);
  const int error = errno;
  if (fd >= 0) {
    path = g_temp_path;
    g_temp_registered = 1;
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return fd;
}

void forget_temp_file() { g_temp_registered = 0; }

}  // namespace lha
