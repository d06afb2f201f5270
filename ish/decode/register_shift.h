#pragma once
// The register of a CRC after a run of zero bytes of any length, up to
// 2^64: the register is linear in the register before, so the run is a
// 32x32 matrix over GF(2), raised to the run's length by squaring. With it
// the CRC of bytes put together from runs checked apart is joined from the
// runs' own registers (as crc16_shift.h does for one fixed length).

#include <array>
#include <cstdint>

namespace ish {

class RegisterShift {
 public:
  // `one_zero_byte`: the register after one zero byte fed into `reg`.
  explicit RegisterShift(std::uint32_t (*one_zero_byte)(std::uint32_t reg));
  std::uint32_t after(std::uint32_t reg, std::uint64_t bytes) const;

 private:
  using Matrix = std::array<std::uint32_t, 32>;  // column i: the image of bit i
  std::array<Matrix, 64> m_powers;               // the shift over 2^k bytes
};

// The shifts of the ISH CRCs: CRC-16 (in the low 16 bits) and CRC-32.
const RegisterShift& crc16_register_shift();
const RegisterShift& crc32_register_shift();

}  // namespace ish
