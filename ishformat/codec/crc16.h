#pragma once
// The CRC-16 of ISH records and files: polynomial 0x1021, MSB first, register
// starting at 0xFFFF; the stored value is the inverted register, big-endian.
// Running the CRC over data followed by its stored value always leaves the
// register at k_crc16_residue.

#include <cstddef>
#include <cstdint>
#include <span>

namespace ish {

inline constexpr std::uint16_t k_crc16_init = 0xFFFF;
inline constexpr std::uint16_t k_crc16_residue = 0x1D0F;

// The register after feeding `data` into a register holding `reg`.
std::uint16_t crc16_update(std::uint16_t reg, std::span<const unsigned char> data);

// The value an encoder stores after `data` (the inverted register).
inline std::uint16_t crc16_stored(std::span<const unsigned char> data) {
  return static_cast<std::uint16_t>(crc16_update(k_crc16_init, data) ^ 0xFFFF);
}

// True when `record` ends with the stored CRC of the bytes before it.
inline bool crc16_record_intact(std::span<const unsigned char> record) {
  return crc16_update(k_crc16_init, record) == k_crc16_residue;
}

}  // namespace ish
