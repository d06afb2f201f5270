#pragma once
// The two ways crc16_update is computed, apart so that they can be held
// against each other. crc16_update picks one; nothing else should call these.

#include <cstddef>
#include <cstdint>
#include <span>

namespace ish {

// The register after `data`, sixteen table look-ups per sixteen bytes: any
// processor, any length.
std::uint16_t crc16_update_table(std::uint16_t reg, std::span<const unsigned char> data);

// True when this processor has carry-less multiplication and byte shuffles,
// so that crc16_update_clmul may be called.
bool crc16_clmul_usable();

// The same register by carry-less multiplication, sixteen bytes per step;
// inputs shorter than one step go to the table form. Call it only where
// crc16_clmul_usable() (elsewhere it is the table form).
std::uint16_t crc16_update_clmul(std::uint16_t reg, std::span<const unsigned char> data);

// The shortest input for which the carry-less form is the faster one.
inline constexpr std::size_t k_crc16_clmul_min = 16;

}  // namespace ish
