#include "ishformat/codec/crc16_shift.h"

#include "ishformat/codec/crc16.h"

namespace ish {

namespace {

std::uint16_t after_zeros(std::uint16_t reg, std::size_t bytes) {
  static constexpr unsigned char k_zeros[64] = {};
  for (; bytes >= sizeof k_zeros; bytes -= sizeof k_zeros) reg = crc16_update(reg, k_zeros);
  return crc16_update(reg, std::span<const unsigned char>(k_zeros, bytes));
}

}  // namespace

Crc16Shift::Crc16Shift(std::size_t bytes) {
  for (unsigned b = 0; b < 256; ++b) {
    m_high[b] = after_zeros(static_cast<std::uint16_t>(b << 8), bytes);
    m_low[b] = after_zeros(static_cast<std::uint16_t>(b), bytes);
  }
}

}  // namespace ish
