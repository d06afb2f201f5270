#include "lha/crc16.h"

#include <array>

namespace vexlo::lha {
namespace {

constexpr std::uint16_t k_reflected_polynomial = 0xA001;

constexpr std::array<std::uint16_t, 256> make_table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ k_reflected_polynomial)
                      : static_cast<std::uint16_t>(crc >> 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr auto k_table = make_table();

}  // namespace

void Crc16::update(std::span<const unsigned char> bytes) {
  for (const unsigned char byte : bytes) {
    m_value = static_cast<std::uint16_t>((m_value >> 8) ^ k_table[(m_value ^ byte) & 0xFF]);
  }
}

}  // namespace vexlo::lha
