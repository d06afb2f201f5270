#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "platform/files.h"
#include "platform/regular_file_posix.h"

namespace platform {

std::optional<InputFile> InputFile::open(const std::string& path) {
  std::uint64_t size = 0;
  UniqueFd fd = open_regular_file(path, size);
  if (!fd.valid()) return std::nullopt;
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

bool is_directory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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
