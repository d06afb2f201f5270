#include <io.h>
#include <windows.h>

#include <utility>

#include "platform/random_access_file.h"
#include "platform/regular_file_win32.h"

namespace platform {

std::optional<RandomAccessFile> RandomAccessFile::open(const std::string& path) {
  std::uint64_t size = 0;
  const int fd = win32::open_regular_file(path, size);
  if (fd < 0) return std::nullopt;
  return RandomAccessFile(fd, size);
}

RandomAccessFile::RandomAccessFile(RandomAccessFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size) {}

RandomAccessFile& RandomAccessFile::operator=(RandomAccessFile&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::_close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    m_size = other.m_size;
  }
  return *this;
}

RandomAccessFile::~RandomAccessFile() {
  if (m_fd >= 0) ::_close(m_fd);
}

bool RandomAccessFile::read_at(std::uint64_t offset, unsigned char* into, std::size_t count) const {
  constexpr std::uint64_t k_max_offset = 0x7FFFFFFFFFFFFFFFull;
  if (m_fd < 0 || offset > k_max_offset || count > k_max_offset - offset) return false;
  const HANDLE file = win32::handle_of(m_fd);
  while (count > 0) {
    const long long got = win32::read_handle(file, into, count, &offset);
    if (got <= 0) return false;
    into += got;
    count -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace platform
