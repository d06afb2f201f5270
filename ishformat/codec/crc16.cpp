#include "ishformat/codec/crc16.h"

#include <array>

#include "ishformat/codec/crc16_forms.h"

namespace ish {

namespace {

// k_tables[0][x] is the register after byte x fed into a zero register;
// k_tables[k][x] the same followed by k zero bytes. Sixteen bytes at a time
// then cost sixteen independent look-ups.
constexpr std::size_t k_slice = 16;
using Tables = std::array<std::array<std::uint16_t, 256>, k_slice>;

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

std::uint16_t crc16_update_table(std::uint16_t reg, std::span<const unsigned char> data) {
  const unsigned char* p = data.data();
  std::size_t n = data.size();
  const auto& t = k_tables;
  while (n >= k_slice) {
    // The register's two bytes meet the first two data bytes.
    const unsigned a =
        t[15][p[0] ^ (reg >> 8)] ^ t[14][p[1] ^ (reg & 0xFF)] ^ t[13][p[2]] ^ t[12][p[3]];
    const unsigned b = t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]];
    const unsigned c = t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]];
    const unsigned d = t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
    reg = static_cast<std::uint16_t>(a ^ b ^ c ^ d);
    p += k_slice;
    n -= k_slice;
  }
  while (n >= 4) {
    reg = static_cast<std::uint16_t>(t[3][p[0] ^ (reg >> 8)] ^ t[2][p[1] ^ (reg & 0xFF)] ^
                                     t[1][p[2]] ^ t[0][p[3]]);
    p += 4;
    n -= 4;
  }
  for (; n > 0; --n, ++p) {
    reg = static_cast<std::uint16_t>((reg << 8) ^ k_tables[0][((reg >> 8) ^ *p) & 0xFF]);
  }
  return reg;
}

// The carry-less form where the processor has it, asked once: on a line's
// record it takes half the time of the tables; below one block the tables
// are as fast.
std::uint16_t crc16_update(std::uint16_t reg, std::span<const unsigned char> data) {
  static const bool clmul = crc16_clmul_usable();
  if (clmul && data.size() >= k_crc16_clmul_min) return crc16_update_clmul(reg, data);
  return crc16_update_table(reg, data);
}

}  // namespace ish
