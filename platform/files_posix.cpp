#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "platform/regular_file_posix.h"

namespace platform {

Result<InputFile> InputFile::open(const std::string& path) {
  std::uint64_t size = 0;
  errno = 0;
  UniqueFd fd = open_regular_file(path, size);
  // The open itself sets errno; a file there that is no regular file
  // leaves it untouched.
  if (!fd.valid()) return failure(errno != 0 ? std::strerror(errno) : "not a regular file");
  return InputFile(std::move(fd));
}

std::size_t InputFile::read(char* into, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(m_fd.get(), into, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

bool InputFile::skip(std::size_t count) {
  return ::lseek(m_fd.get(), static_cast<off_t>(count), SEEK_CUR) != static_cast<off_t>(-1);
}

std::optional<FileIdentity> identity_of(const std::string& path, bool follow_links) {
  struct stat info;
  const int got = follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (got != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino)};
}

std::optional<std::string> link_target(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
  std::string resolved(target, static_cast<std::size_t>(length));
  if (resolved.front() == '/') return resolved;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? resolved : path.substr(0, slash + 1) + resolved;
}

bool is_directory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<void> make_directories(const std::string& path) {
  // Each directory on the way, from the top down; one that is there
  // already is no trouble, a file in its place is.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      return failure(std::strerror(errno));
    }
    if (end == std::string::npos) break;
  }
  if (is_directory(path)) return {};
  return failure(std::strerror(errno == EEXIST ? ENOTDIR : errno));
}

Result<void> writable_directory(const std::string& directory) {
  const std::string path = directory.empty() ? "." : directory;
  if (::access(path.c_str(), W_OK | X_OK) == 0) return {};
  return failure(std::strerror(errno));
}

bool delete_file(const std::string& path) {
  // unlink removes the link itself, never its target, and refuses directories.
  return ::unlink(path.c_str()) == 0;
}

std::string own_program_path(const char* argv0) {
  char buffer[PATH_MAX];
  const ssize_t len = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (len > 0 && static_cast<std::size_t>(len) < sizeof buffer) {
    return std::string(buffer, static_cast<std::size_t>(len));
  }
  return argv0 ? std::string(argv0) : std::string();
}

}  // namespace platform
