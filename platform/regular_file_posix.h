#pragma once
// Opening a file that the run reads, on a POSIX host: without blocking, so
// a FIFO or a device planted under a carried name cannot stop the run, and
// only when it is a regular file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/unique_fd.h"

namespace platform {

// A descriptor open for blocking reads of the regular file at `path`, its
// size in `size`; nothing when there is no such regular file.
inline UniqueFd open_regular_file(const std::string& path, std::uint64_t& size) {
  int opened;
  do {
    opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (opened < 0 && errno == EINTR);
  UniqueFd fd(opened);
  if (!fd.valid()) return fd;
  struct stat info;
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
    return UniqueFd();
  }
  size = static_cast<std::uint64_t>(info.st_size);
  return fd;
}

}  // namespace platform
