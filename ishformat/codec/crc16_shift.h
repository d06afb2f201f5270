#pragma once
// Joining CRC-16 registers of runs checked apart. The register is linear in
// the register before and the data: over a run R of n bytes, started from
// `reg`, it ends as shift_n(reg) ^ (the register over R started from 0),
// where shift_n is the register after n zero bytes, a linear map looked up
// a byte at a time. So a line's payload can have its CRC taken where the
// line is decoded, and the file's CRC be joined from them in order.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ish {

class Crc16Shift {
 public:
  // The shift over `bytes` zero bytes.
  explicit Crc16Shift(std::size_t bytes);
  std::uint16_t operator()(std::uint16_t reg) const {
    return static_cast<std::uint16_t>(m_high[reg >> 8] ^ m_low[reg & 0xFF]);
  }

 private:
  std::array<std::uint16_t, 256> m_high;
  std::array<std::uint16_t, 256> m_low;
};

}  // namespace ish
