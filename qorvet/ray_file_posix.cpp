// Ray files on a POSIX host: plain file descriptors, which read raw bytes.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qorvet/ray_file.h"

namespace qorvet {

namespace {

class FdRaySource final : public RaySource {
 public:
  explicit FdRaySource(int fd) : m_fd(fd) {}
  ~FdRaySource() override { ::close(m_fd); }
  FdRaySource(const FdRaySource&) = delete;
  FdRaySource& operator=(const FdRaySource&) = delete;

  std::size_t read(std::span<unsigned char> into) override {
    for (;;) {
      const ssize_t got = ::read(m_fd, into.data(), into.size());
      if (got >= 0) return static_cast<std::size_t>(got);
      // A read error ends the file where it stands; the lister reports a
      // file that ends early.
      if (errno != EINTR) return 0;
    }
  }

 private:
  int m_fd;
};

class HostRayFiles final : public RayFiles {
 public:
  std::unique_ptr<RaySource> open(const std::string& name, std::string& why) override {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      why = std::strerror(errno);
      return nullptr;
    }
    // A directory opens on POSIX but is no file to list.
    struct stat info;
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || S_ISDIR(info.st_mode)) {
      why = known ? "it is a directory" : std::strerror(errno);
      ::close(fd);
      return nullptr;
    }
    try {
      return std::make_unique<FdRaySource>(fd);
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
};

}  // namespace

RayFiles& host_ray_files() {
  static HostRayFiles files;
  return files;
}

}  // namespace qorvet
