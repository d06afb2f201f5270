#pragma once
// LZH member headers of levels 0, 1 and 2 for the benchmarks, written by
// the tests' header writer (lzh/testing/lzh_builder.h) as archivers lay
// them out: the header checksum (levels 0 and 1) or header CRC (level 2),
// the member's CRC, and for level 2 the common and file-name extended
// headers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lzh/testing/lzh_builder.h"

namespace bench {

// CRC-16 of LZH archives (polynomial 0xA001 reflected, register from 0).
inline std::uint16_t lzh_crc16(std::uint16_t crc, const unsigned char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

// The CRC of `size` zero bytes, the content of every generated member.
inline std::uint16_t lzh_crc16_of_zeros(std::size_t size) {
  const unsigned char zeros[4096] = {};
  std::uint16_t crc = 0;
  for (std::size_t done = 0; done < size;) {
    const std::size_t n = std::min(sizeof zeros, size - done);
    crc = lzh_crc16(crc, zeros, n);
    done += n;
  }
  return crc;
}

// The header of a member of `level` whose `packed` bytes of `method`,
// written after it by the caller, decompress to `original` bytes with CRC
// `crc`: the level-1 header from OS 'M', the level-2 one with the header
// CRC in its first extended header.
inline std::vector<unsigned char> packed_member_header(unsigned level, std::string_view name,
                                                       std::string_view method,
                                                       std::uint32_t packed, std::uint32_t original,
                                                       std::uint16_t crc) {
  lzh_build::Member m;
  m.level = level;
  m.name = std::string(name);
  m.method = std::string(method);
  if (level == 2) m.extensions = {{0x00, std::string(2, '\0')}};
  m.os_id = level == 1 ? 'M' : 'U';
  m.packed_delta = static_cast<long>(packed);
  m.crc = crc;
  m.crc_override = true;
  m.timestamp = 0x5A2B6C21u;
  m.original_size = static_cast<long>(original);
  const std::string header = lzh_build::header(m);
  return std::vector<unsigned char>(header.begin(), header.end());
}

// The header of a stored member of `size` bytes whose content has CRC `data_crc`.
inline std::vector<unsigned char> lzh_header(unsigned level, std::string_view name,
                                             std::uint32_t size, std::uint16_t data_crc) {
  return packed_member_header(level, name, "-lh0-", size, size, data_crc);
}

}  // namespace bench
