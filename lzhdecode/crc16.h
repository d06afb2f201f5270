#pragma once
// The CRC-16 that LZH member headers carry for the decompressed bytes:
// polynomial 0x8005, bits reflected, starting from 0, no final inversion.

#include <cstddef>
#include <cstdint>

namespace lzhdecode {

// The CRC of `size` more bytes after those that gave `crc`.
std::uint16_t crc16_update(std::uint16_t crc, const unsigned char* bytes, std::size_t size);

}  // namespace lzhdecode
