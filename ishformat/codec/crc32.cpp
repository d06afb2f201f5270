#include "ishformat/codec/crc32.h"

#include <array>
#include <cstddef>

namespace ish {

namespace {

// Slicing by eight, as for the CRC-16: k_tables[k][x] is byte x followed by
// k zero bytes.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables tables{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t reg = byte;
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? ((reg >> 1) ^ 0xEDB88320u) : (reg >> 1);
    tables[0][byte] = reg;
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      const std::uint32_t prev = tables[k - 1][byte];
      tables[k][byte] = (prev >> 8) ^ tables[0][prev & 0xFF];
    }
  }
  return tables;
}

constexpr Tables k_tables = make_tables();

}  // namespace

std::uint32_t crc32_update(std::uint32_t reg, std::span<const unsigned char> data) {
  const unsigned char* p = data.data();
  std::size_t n = data.size();
  while (n >= 8) {
    const std::uint32_t low =
        reg ^ (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
    reg = k_tables[7][low & 0xFF] ^ k_tables[6][(low >> 8) & 0xFF] ^
          k_tables[5][(low >> 16) & 0xFF] ^ k_tables[4][low >> 24] ^ k_tables[3][p[4]] ^
          k_tables[2][p[5]] ^ k_tables[1][p[6]] ^ k_tables[0][p[7]];
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++p) reg = (reg >> 8) ^ k_tables[0][(reg ^ *p) & 0xFF];
  return reg;
}

}  // namespace ish
