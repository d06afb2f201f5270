#pragma once
// The CRC-32 of multi-volume headers: the reflected polynomial 0xEDB88320,
// register starting at 0xFFFFFFFF, result inverted (0xCBF43926 over
// "123456789"), stored little-endian.

#include <cstdint>
#include <span>

namespace ish {

inline constexpr std::uint32_t k_crc32_init = 0xFFFFFFFF;

// The register after feeding `data` into a register holding `reg`.
std::uint32_t crc32_update(std::uint32_t reg, std::span<const unsigned char> data);

// The CRC-32 value of `data` (the inverted register).
inline std::uint32_t crc32_of(std::span<const unsigned char> data) {
  return crc32_update(k_crc32_init, data) ^ 0xFFFFFFFF;
}

}  // namespace ish
