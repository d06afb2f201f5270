#include "ish/codec/crc16.h"

#include <array>

namespace ish {

namespace {

constexpr std::array<std::uint16_t, 256> make_table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint16_t reg = static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      reg = static_cast<std::uint16_t>((reg & 0x8000) ? ((reg << 1) ^ 0x1021) : (reg << 1));
    }
    table[byte] = reg;
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> k_table = make_table();

}  // namespace

std::uint16_t crc16_update(std::uint16_t reg, std::span<const unsigned char> data) {
  for (const unsigned char byte : data) {
    reg = static_cast<std::uint16_t>((reg << 8) ^ k_table[((reg >> 8) ^ byte) & 0xFF]);
  }
  return reg;
}

}  // namespace ish
