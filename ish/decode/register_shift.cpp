#include "ish/decode/register_shift.h"

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/crc32.h"

namespace ish {

namespace {

std::uint32_t apply(const std::array<std::uint32_t, 32>& m, std::uint32_t v) {
  std::uint32_t out = 0;
  for (unsigned i = 0; v != 0; ++i, v >>= 1) {
    if (v & 1) out ^= m[i];
  }
  return out;
}

constexpr unsigned char k_zero = 0;

}  // namespace

RegisterShift::RegisterShift(std::uint32_t (*one_zero_byte)(std::uint32_t reg)) {
  for (unsigned i = 0; i < 32; ++i) m_powers[0][i] = one_zero_byte(std::uint32_t{1} << i);
  for (std::size_t k = 1; k < m_powers.size(); ++k) {
    for (unsigned i = 0; i < 32; ++i) m_powers[k][i] = apply(m_powers[k - 1], m_powers[k - 1][i]);
  }
}

std::uint32_t RegisterShift::after(std::uint32_t reg, std::uint64_t bytes) const {
  for (std::size_t k = 0; bytes != 0; ++k, bytes >>= 1) {
    if (bytes & 1) reg = apply(m_powers[k], reg);
  }
  return reg;
}

const RegisterShift& crc16_register_shift() {
  static const RegisterShift k_shift([](std::uint32_t reg) -> std::uint32_t {
    return crc16_update(static_cast<std::uint16_t>(reg),
                        std::span<const unsigned char>(&k_zero, 1));
  });
  return k_shift;
}

const RegisterShift& crc32_register_shift() {
  static const RegisterShift k_shift([](std::uint32_t reg) {
    return crc32_update(reg, std::span<const unsigned char>(&k_zero, 1));
  });
  return k_shift;
}

}  // namespace ish
