#pragma once
// The CRC-16 that LZH archives store for each member's original data
// (polynomial 0x8005 bit-reflected, start value 0).

#include <cstdint>
#include <span>

namespace vexlo::lha {

class Crc16 {
 public:
  void update(std::span<const unsigned char> bytes);
  std::uint16_t value() const { return m_value; }

 private:
  std::uint16_t m_value = 0;
};

}  // namespace vexlo::lha
