#pragma once
// The packed bits of a member, most significant bit of each byte first,
// through a 64-bit buffer that is topped up eight bytes at a time.
//
// Past the end of the packed data the reader supplies zero bits, as many
// as a look-ahead may ask for; overrun() tells whether any of them was
// consumed, which means that the data was cut short.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lzhdecode/byte_source.h"

namespace lzhdecode {

class BitReader {
 public:
  // After refill() at least this many bits can be peeked and consumed. A
  // loop that reads several codes after one refill states the most bits
  // they take against this, in a static_assert beside the loop.
  static constexpr unsigned k_refill_bits = 56;

  explicit BitReader(ByteSource& source);

  // Tops the buffer up to at least k_refill_bits bits.
  void refill() {
    if (m_end - m_next >= 8) {
      std::uint64_t v;
      std::memcpy(&v, m_next, 8);
      v = load_big_endian(v);
      m_bits |= v >> m_count;
      m_next += (63 - m_count) >> 3;
      m_count |= 56;
    } else {
      refill_slowly();
    }
  }
  // The next `n` bits (1 to 32) without consuming them; needs n <= count.
  std::uint32_t peek(unsigned n) const { return static_cast<std::uint32_t>(m_bits >> (64 - n)); }
  // The next 16 bits, left-aligned look-ahead for the code tables.
  std::uint32_t peek16() const { return static_cast<std::uint32_t>(m_bits >> 48); }
  void consume(unsigned n) {
    m_bits <<= n;
    m_count -= n;
  }
  // `n` bits (0 to 32) as a number; needs n <= count.
  std::uint32_t take(unsigned n) {
    if (n == 0) return 0;
    const std::uint32_t v = peek(n);
    consume(n);
    return v;
  }
  // Refills, then takes `n` bits (0 to 32).
  std::uint32_t bits(unsigned n) {
    if (m_count < n) refill();
    return take(n);
  }
  unsigned count() const { return m_count; }
  // True once a bit beyond the packed data was consumed.
  bool overrun() const { return m_padding_bits > m_count; }

 private:
  static std::uint64_t load_big_endian(std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
    return v;
  }
  void refill_slowly();

  ByteSource& m_source;
  std::vector<unsigned char> m_buffer;
  const unsigned char* m_next = nullptr;
  const unsigned char* m_end = nullptr;
  std::uint64_t m_bits = 0;  // left-aligned; bits past m_count are those of *m_next on
  unsigned m_count = 0;
  unsigned m_padding_bits = 0;  // zero bits added past the end of the data
  bool m_source_ended = false;
};

}  // namespace lzhdecode
