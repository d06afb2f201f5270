#pragma once
// One member as the decompression library reads it: its header and its
// decompressed data. The library is handed the archive from the member's
// header on, so it reads exactly the header that vexlo's walk found there.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vexlo::lha {

struct LhasaHeader {
  unsigned level = 0;
  std::string method;        // such as "-lh5-"
  std::uint64_t length = 0;  // original size
  std::uint16_t crc = 0;     // CRC-16 of the original data
  std::uint32_t timestamp = 0;
};

class LhasaReader {
 public:
  // The archive at `path` read from `offset` on, or null when it cannot be
  // opened there.
  static std::unique_ptr<LhasaReader> open(const std::string& path, std::uint64_t offset);
  ~LhasaReader();
  LhasaReader(const LhasaReader&) = delete;
  LhasaReader& operator=(const LhasaReader&) = delete;

  // Reads the header at the offset. False where the library cannot read
  // one; a directory or link entry gives the method "-lhd-".
  bool read_header(LhasaHeader& header);
  // Decompressed data of the current member; 0 at its end or on an error.
  std::size_t read(unsigned char* into, std::size_t size);

 private:
  struct Handles;
  explicit LhasaReader(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> m_handles;
};

}  // namespace vexlo::lha
