#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/arguments.h"
#include "platform/input_copy.h"

namespace platform {

namespace {

constexpr std::size_t k_path_room = 4096;

// Where a handler finds the copy: a complete path whenever g_present is set.
char g_path[k_path_room];
volatile std::sig_atomic_t g_present = 0;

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

}  // namespace

std::optional<std::string> copy_standard_input(std::string& error) {
  if (g_present) {
    error = "standard input is already copied";
    return std::nullopt;
  }
  std::string path = temporary_directory();
  if (path.back() != '/') path += '/';
  path += "vexlo-stdin-XXXXXX";
  if (path.size() >= k_path_room) {
    error = "the temporary directory's path is too long";
    return std::nullopt;
  }
  // mkstemp makes the file new and readable by its owner only.
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot create a file in the temporary directory: " + std::string(std::strerror(errno));
    return std::nullopt;
  }
  std::memcpy(g_path, path.c_str(), path.size() + 1);
  g_present = 1;
  static const bool registered = std::atexit(remove_input_copy) == 0;
  (void)registered;
  const bool copied = copy_all(fd);
  const int why = errno;
  if (::close(fd) != 0 || !copied) {
    error = "cannot copy standard input: " + std::string(std::strerror(copied ? errno : why));
    remove_input_copy();
    return std::nullopt;
  }
  return path;
}

void remove_input_copy() {
  if (!g_present) return;
  const int saved = errno;
  ::unlink(g_path);
  g_present = 0;
  errno = saved;
}

}  // namespace platform
