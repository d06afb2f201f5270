#include "ish/codec/crc16.h"

#include <array>

namespace ish {

namespace {

// k_tables[0][x] is the register after byte x fed into a zero register;
// k_tables[k][x] the same followed by k zero bytes. Eight bytes at a time
// then cost eight independent look-ups.
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables tables{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint16_t reg = static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      reg = static_cast<std::uint16_t>((reg & 0x8000) ? ((reg << 1) ^ 0x1021) : (reg << 1));
    }
    tables[0][byte] = reg;
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const std::uint16_t prev = tables[k - 1][byte];
      tables[k][byte] = static_cast<std::uint16_t>((prev << 8) ^ tables[0][prev >> 8]);
    }
  }
  return tables;
}

constexpr Tables k_tables = make_tables();

}  // namespace

std::uint16_t crc16_update(std::uint16_t reg, std::span<const unsigned char> data) {
  const unsigned char* p = data.data();
  std::size_t n = data.size();
  while (n >= 8) {
    // The register's two bytes meet the first two data bytes.
    const unsigned b0 = p[0] ^ (reg >> 8);
    const unsigned b1 = p[1] ^ (reg & 0xFF);
    reg = static_cast<std::uint16_t>(k_tables[7][b0] ^ k_tables[6][b1] ^ k_tables[5][p[2]] ^
                                     k_tables[4][p[3]] ^ k_tables[3][p[4]] ^ k_tables[2][p[5]] ^
                                     k_tables[1][p[6]] ^ k_tables[0][p[7]]);
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++p) {
    reg = static_cast<std::uint16_t>((reg << 8) ^ k_tables[0][((reg >> 8) ^ *p) & 0xFF]);
  }
  return reg;
}

}  // namespace ish
