#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "platform/random_access_file.h"
#include "platform/regular_file_posix.h"

namespace platform {

std::optional<RandomAccessFile> RandomAccessFile::open(const std::string& path) {
  std::uint64_t size = 0;
  UniqueFd fd = open_regular_file(path, size);
  if (!fd.valid()) return std::nullopt;
  return RandomAccessFile(std::move(fd), size);
}

bool RandomAccessFile::read_at(std::uint64_t offset, unsigned char* into, std::size_t count) const {
  constexpr auto k_max_offset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (!m_fd.valid() || offset > k_max_offset || count > k_max_offset - offset) return false;
  while (count > 0) {
    const ssize_t got = ::pread(m_fd.get(), into, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    count -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace platform
