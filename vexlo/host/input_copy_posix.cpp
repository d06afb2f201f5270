#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/arguments.h"
#include "vexlo/host/input_copy.h"

namespace platform {

namespace {

// The copy's descriptor, -1 when there is none.
volatile std::sig_atomic_t g_fd = -1;

bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// Standard input to `fd` up to its end; false with errno set on a failure.
bool copy_all(int fd) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!write_all(fd, buffer, static_cast<std::size_t>(got))) return false;
  }
}

std::string temporary_directory() {
  const std::optional<std::string> named = environment_value("TMPDIR");
  if (named && !named->empty() && named->front() == '/') return *named;
  return "/tmp";
}

// A new file in `directory` that has no name, readable by its owner only;
// -1 with errno set when none can be made. Where the file system cannot
// make a file without a name, the name of a new one goes at once.
int unnamed_file(const std::string& directory) {
#ifdef O_TMPFILE
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string path = directory;
  if (path.back() != '/') path += '/';
  path += "vexlo-stdin-XXXXXX";
  const int named = ::mkostemp(path.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(path.c_str());
  return named;
}

}  // namespace

Result<std::string> copy_standard_input() {
  if (g_fd >= 0) {
    return failure("standard input is already copied");
  }
  const int fd = unnamed_file(temporary_directory());
  if (fd < 0) {
    return failure("cannot create a file in the temporary directory: " +
                   std::string(std::strerror(errno)));
  }
  if (!copy_all(fd)) {
    Failure failed = failure("cannot copy standard input: " + std::string(std::strerror(errno)));
    ::close(fd);
    return failed;
  }
  g_fd = fd;
  return "/dev/fd/" + std::to_string(fd);
}

void remove_input_copy() {
  const int fd = g_fd;
  if (fd < 0) return;
  g_fd = -1;
  ::close(fd);  // the file had no name: with its last descriptor it is gone
}

InputCopyShared::InputCopyShared() {
  if (g_fd >= 0) ::fcntl(g_fd, F_SETFD, 0);
}

InputCopyShared::~InputCopyShared() {
  if (g_fd >= 0) ::fcntl(g_fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace platform
