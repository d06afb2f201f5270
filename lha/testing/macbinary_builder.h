#pragma once
// MacBinary streams for tests: the 128-byte header a Macintosh archiver puts
// in front of a file's bytes inside an LZH member, then the data fork and
// the resource fork, padded to a multiple of 128 bytes.

#include <cstdint>
#include <string>

namespace macbinary_build {

struct Stream {
  std::string name;
  std::string data{};
  std::string resource{};
  std::uint32_t mtime = 0;      // Unix time of the file's modification
  std::uint32_t raw_mtime = 0;  // when not 0: the header's field as it is (seconds since 1904)
};

inline void put_be32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

inline std::string stream(const Stream& s) {
  std::string header(128, '\0');
  header[0x01] = static_cast<char>(s.name.size());
  header.replace(0x02, s.name.size(), s.name);
  header.replace(0x41, 8, "TEXTttxt");  // file type and creator
  put_be32(header, 0x53, static_cast<std::uint32_t>(s.data.size()));
  put_be32(header, 0x57, static_cast<std::uint32_t>(s.resource.size()));
  put_be32(header, 0x5B, s.mtime + 2082844800u);  // created
  put_be32(header, 0x5F, s.raw_mtime != 0 ? s.raw_mtime : s.mtime + 2082844800u);
  std::string out = header + s.data + s.resource;
  out.resize((out.size() + 127) / 128 * 128, '\0');
  return out;
}

inline std::string with_byte(std::string bytes, std::size_t at, unsigned value) {
  bytes.replace(at, 1, 1, static_cast<char>(value));
  return bytes;
}

}  // namespace macbinary_build
