#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lha/signal_cleanup.h"

namespace vexlo::lha {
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
  if (pattern.size() > PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const sigset_t set = cleanup_set();
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &set, &old);
  g_temp_registered = 0;
  std::memcpy(g_temp_path, pattern.c_str(), pattern.size() + 1);
  // mkostemp creates with O_EXCL: it never opens an existing file or link.
  const int fd = ::mkostemp(g_temp_path, O_CLOEXEC);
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

}  // namespace vexlo::lha
