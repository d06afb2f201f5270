#pragma once
// Opening and reading a ray file: the seam between the lister and the
// host's files, so that the run can be tested with files held in memory.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qorvet {

// One open ray file, read as raw bytes from its start: no line-end
// translation, and 0x1A is data like any other byte. Closed when the
// object goes.
class RaySource {
 public:
  virtual ~RaySource() = default;
  // Reads up to `into.size()` bytes at the current position and moves past
  // them. Returns how many were read; 0 at the end of the file or when the
  // file cannot be read further.
  virtual std::size_t read(std::span<unsigned char> into) = 0;
};

class RayFiles {
 public:
  virtual ~RayFiles() = default;
  // Opens `name` for reading, or returns null when it cannot be opened (it
  // does not exist, is not readable, or is a directory); `why` then says
  // why in plain English.
  virtual std::unique_ptr<RaySource> open(const std::string& name, std::string& why) = 0;
};

// The files of the host system.
RayFiles& host_ray_files();

// Reads the file from its start up to the end of its command block, or
// up to its end when it is shorter than its header says; nothing after the
// command block is read. The buffer is sized from the header, which can
// never ask for more than k_max_ray_extent bytes. Returns nullopt when
// memory for the bytes cannot be had.
std::optional<std::vector<unsigned char>> read_ray_bytes(RaySource& source);

}  // namespace qorvet
