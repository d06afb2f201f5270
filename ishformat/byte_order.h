#pragma once
// Writing little- and big-endian fields of fixed-size records (the header
// record an encoder makes; they are read through binary::ByteCursor).
// Every caller passes an offset that its record's layout constant
// guarantees to be in range.

#include <cstddef>
#include <cstdint>
#include <span>

namespace ish {

inline void put_le16(std::span<unsigned char> b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}
inline void put_le32(std::span<unsigned char> b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void put_be16(std::span<unsigned char> b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<unsigned char>(v >> 8);
  b[at + 1] = static_cast<unsigned char>(v);
}

}  // namespace ish
