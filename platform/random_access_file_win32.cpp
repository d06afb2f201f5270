#include <io.h>
#include <windows.h>

#include <utility>

#include "platform/random_access_file.h"
#include "platform/regular_file_win32.h"

namespace platform {

std::optional<RandomAccessFile> RandomAccessFile::open(const std::string& path) {
  std::uint64_t size = 0;
  UniqueFd fd = win32::open_regular_file(path, size);
  if (!fd.valid()) return std::nullopt;
  return RandomAccessFile(std::move(fd), size);
}

bool RandomAccessFile::read_at(std::uint64_t offset, unsigned char* into, std::size_t count) const {
  constexpr std::uint64_t k_max_offset = 0x7FFFFFFFFFFFFFFFull;
  if (!m_fd.valid() || offset > k_max_offset || count > k_max_offset - offset) return false;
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
