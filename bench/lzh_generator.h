#pragma once
// LZH member headers of levels 0, 1 and 2 for the member-walk benchmarks,
// laid out as archivers write them: stored members ("-lh0-"), the header
// checksum (levels 0 and 1) or header CRC (level 2), the member's CRC, and
// for level 2 the common and file-name extended headers.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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

namespace detail {
inline void put16(std::vector<unsigned char>& h, std::size_t at, std::uint32_t v) {
  h[at] = static_cast<unsigned char>(v);
  h[at + 1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(std::vector<unsigned char>& h, std::size_t at, std::uint32_t v) {
  put16(h, at, v & 0xFFFF);
  put16(h, at + 2, v >> 16);
}
}  // namespace detail

// The header of a stored member of `size` bytes whose content has CRC `data_crc`.
inline std::vector<unsigned char> lzh_header(unsigned level, std::string_view name,
                                             std::uint32_t size, std::uint16_t data_crc) {
  using detail::put16;
  using detail::put32;
  const std::size_t n = name.size();
  std::vector<unsigned char> h;
  auto fixed = [&](std::size_t total) {
    h.assign(total, 0);
    const char method[] = "-lh0-";
    std::copy(method, method + 5, h.begin() + 2);
    put32(h, 7, size);          // packed size
    put32(h, 11, size);         // original size
    put32(h, 15, 0x5A2B6C21u);  // time stamp
    h[20] = static_cast<unsigned char>(level);
  };
  auto checksum = [&](std::size_t end) {
    unsigned sum = 0;
    for (std::size_t i = 2; i < end; ++i) sum += h[i];
    h[1] = static_cast<unsigned char>(sum);
  };
  if (level <= 1) {
    // 22 fixed bytes, the name, the member's CRC; level 1 adds the OS id and
    // the size of the first extended header (none here).
    const std::size_t total = 22 + n + 2 + (level == 1 ? 3 : 0);
    fixed(total);
    h[0] = static_cast<unsigned char>(total - 2);
    h[19] = level == 1 ? 0x20 : 0x20;  // attribute (level 0) / reserved 0x20 (level 1)
    h[21] = static_cast<unsigned char>(n);
    std::copy(name.begin(), name.end(), h.begin() + 22);
    put16(h, 22 + n, data_crc);
    if (level == 1) h[24 + n] = 'M';
    checksum(total);
    return h;
  }
  // Level 2: 24 fixed bytes, then extended headers each sized as type +
  // data + the next size field: the common header (header CRC) and the name.
  const std::size_t common = 1 + 2 + 2;
  const std::size_t file_name = 1 + n + 2;
  const std::size_t total = 24 + 2 + common + file_name;
  fixed(total);
  put16(h, 0, static_cast<std::uint32_t>(total));
  h[19] = 0x20;
  put16(h, 21, data_crc);
  h[23] = 'U';
  put16(h, 24, static_cast<std::uint32_t>(common));
  h[26] = 0x00;  // common header: the header CRC at 27-28
  put16(h, 29, static_cast<std::uint32_t>(file_name));
  h[31] = 0x01;
  std::copy(name.begin(), name.end(), h.begin() + 32);
  put16(h, 32 + n, 0);  // no further extended header
  put16(h, 27, lzh_crc16(0, h.data(), h.size()));
  return h;
}

}  // namespace bench
