#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>

#include "lha/signal_cleanup.h"
#include "platform/temporary_files_posix.h"

namespace lha {
namespace {

// The one member being written, in the table the signal handler reads.
platform::TemporaryEntry g_entry;

// The directories temporary files are made in, open for the process's
// life: the table names a file by its directory's descriptor.
int directory_descriptor(const std::string& directory) {
  static std::map<std::string, int> opened;
  const auto found = opened.find(directory);
  if (found != opened.end()) return found->second;
  const int fd =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) opened.emplace(directory, fd);
  return fd;
}

// Fills the six "X" at the end of `name` with letters and digits.
void fill_unique_part(std::string& name) {
  static constexpr char k_digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t state = 0;
  if (state == 0 && ::getentropy(&state, sizeof state) != 0) state = 0;
  state ^= static_cast<std::uint64_t>(::getpid()) << 32 | 1;
  for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    name[i] = k_digits[state % (sizeof k_digits - 1)];
  }
}

// A new file under a fresh name made from `name` in the directory `dir`,
// created exclusively (it never opens an existing file or follows a link)
// with the usual permissions, 0666 less the umask.
int create_exclusive(int dir, std::string& name) {
  constexpr int k_tries = 100;
  int fd = -1;
  for (int i = 0; i < k_tries; ++i) {
    fill_unique_part(name);
    fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) break;
  }
  return fd;
}

}  // namespace

void install_signal_cleanup() { platform::remove_temporaries_on_signals(); }

int create_registered_temp_file(const std::string& pattern, std::string& path) {
  const std::size_t slash = pattern.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
  std::string name = pattern.substr(directory.size());
  if (name.size() < 6) {
    errno = EINVAL;
    return -1;
  }
  g_entry.forget();
  const int dir = directory_descriptor(directory);
  if (dir < 0) return -1;
  // The signals are held back from the file's creation to its entry in the
  // table: none falls between the two, and none removes a file of that
  // name that was not this one.
  sigset_t held;
  sigemptyset(&held);
  for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&held, s);
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &held, &old);
  const int fd = create_exclusive(dir, name);
  int error = errno;
  if (fd >= 0 && !g_entry.enter(dir, name.c_str())) {
    // Not in the table, the file could outlive a signal: it is not used.
    ::unlinkat(dir, name.c_str(), 0);
    ::close(fd);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = ENAMETOOLONG;
    return -1;
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  if (fd >= 0) path = directory + name;
  errno = error;
  return fd;
}

void forget_temp_file() { g_entry.forget(); }

}  // namespace lha
