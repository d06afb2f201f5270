#pragma once
// A file read at any offset without moving a position: archives are walked
// header by header, jumping over the packed data instead of reading it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/unique_fd.h"

namespace platform {

class RandomAccessFile {
 public:
  // The regular file at `path` opened for reading, or none when it cannot be
  // opened or is not a regular file (a directory, a device, a pipe).
  static std::optional<RandomAccessFile> open(const std::string& path);

  // The size when the file was opened.
  std::uint64_t size() const { return m_size; }
  // Copies `count` bytes from `offset` into `into`; false unless all of them
  // could be read.
  bool read_at(std::uint64_t offset, unsigned char* into, std::size_t count) const;

 private:
  RandomAccessFile(UniqueFd fd, std::uint64_t size) : m_fd(std::move(fd)), m_size(size) {}
  UniqueFd m_fd;
  std::uint64_t m_size = 0;
};

}  // namespace platform
