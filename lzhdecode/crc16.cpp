#include "lzhdecode/crc16.h"

#include <array>

namespace lzhdecode {
namespace {

// Eight tables: table[k][b] is the CRC of byte b followed by k zero bytes,
// so that eight bytes are folded in with eight look-ups and no dependency
// between them.
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned crc = b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    t[0][b] = static_cast<std::uint16_t>(crc);
  }
  for (unsigned k = 1; k < 8; ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned prev = t[k - 1][b];
      t[k][b] = static_cast<std::uint16_t>((prev >> 8) ^ t[0][prev & 0xFF]);
    }
  }
  return t;
}

constexpr Tables k_tables = make_tables();

}  // namespace

std::uint16_t crc16_update(std::uint16_t crc, const unsigned char* bytes, std::size_t size) {
  unsigned c = crc;
  while (size >= 8) {
    const unsigned x0 = (bytes[0] ^ c) & 0xFF;
    const unsigned x1 = (bytes[1] ^ (c >> 8)) & 0xFF;
    c = k_tables[7][x0] ^ k_tables[6][x1] ^ k_tables[5][bytes[2]] ^ k_tables[4][bytes[3]] ^
        k_tables[3][bytes[4]] ^ k_tables[2][bytes[5]] ^ k_tables[1][bytes[6]] ^
        k_tables[0][bytes[7]];
    bytes += 8;
    size -= 8;
  }
  while (size-- > 0) c = (c >> 8) ^ k_tables[0][(c ^ *bytes++) & 0xFF];
  return static_cast<std::uint16_t>(c);
}

}  // namespace lzhdecode
