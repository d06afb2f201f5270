// Ray files on a POSIX host: plain file descriptors, which read raw bytes.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/unique_fd.h"
#include "qorvet/ray_file.h"

namespace qorvet {

namespace {

class FdRaySource final : public RaySource {
 public:
  explicit FdRaySource(platform::UniqueFd fd) : m_fd(std::move(fd)) {}

  std::size_t read(std::span<unsigned char> into) override {
    for (;;) {
      const ssize_t got = ::read(m_fd.get(), into.data(), into.size());
      if (got >= 0) return static_cast<std::size_t>(got);
      // A read error ends the file where it stands; the lister reports a
      // file that ends early.
      if (errno != EINTR) return 0;
    }
  }

 private:
  platform::UniqueFd m_fd;
};

class HostRayFiles final : public RayFiles {
 public:
  std::unique_ptr<RaySource> open(const std::string& name, std::string& why) override {
    platform::UniqueFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
      why = std::strerror(errno);
      return nullptr;
    }
    // A directory opens on POSIX but is no file to list.
    struct stat info;
    const bool known = ::fstat(fd.get(), &info) == 0;
    if (!known || S_ISDIR(info.st_mode)) {
      why = known ? "it is a directory" : std::strerror(errno);
      return nullptr;
    }
    return std::make_unique<FdRaySource>(std::move(fd));
  }
};

}  // namespace

RayFiles& host_ray_files() {
  static HostRayFiles files;
  return files;
}

}  // namespace qorvet
