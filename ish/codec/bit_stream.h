#pragma once
// Least-significant-bit-first bit packing over fixed record buffers, the
// order every ISH line codec uses: a w-bit value put at stream position k has
// its bit 0 at bit (k mod 8) of byte k/8. Values are moved a whole field at a
// time through a 64-bit accumulator.

#include <cstddef>
#include <cstdint>

namespace ish {

// Appends fields to `out`, which holds `capacity` bytes; bits past the end
// are dropped (the padding bits some codecs carry beyond the record).
class BitWriter {
 public:
  BitWriter(unsigned char* out, std::size_t capacity) : m_out(out), m_capacity(capacity) {}

  // `value` must fit in `width` bits, width <= 32.
  void put(std::uint32_t value, unsigned width) {
    m_acc |= static_cast<std::uint64_t>(value) << m_count;
    m_count += width;
    while (m_count >= 8) {
      if (m_pos < m_capacity) m_out[m_pos++] = static_cast<unsigned char>(m_acc);
      m_acc >>= 8;
      m_count -= 8;
    }
  }

  // Writes the bits still held (a last partial byte) and fills the rest of
  // the buffer with zero bytes.
  void finish() {
    if (m_count > 0 && m_pos < m_capacity) m_out[m_pos++] = static_cast<unsigned char>(m_acc);
    m_acc = 0;
    m_count = 0;
    while (m_pos < m_capacity) m_out[m_pos++] = 0;
  }

 private:
  unsigned char* m_out;
  std::size_t m_capacity;
  std::size_t m_pos = 0;
  std::uint64_t m_acc = 0;
  unsigned m_count = 0;
};

// Takes fields from `in`, which holds `size` bytes; past the end it reads
// zero bits.
class BitReader {
 public:
  BitReader(const unsigned char* in, std::size_t size) : m_in(in), m_size(size) {}

  // width <= 32.
  std::uint32_t take(unsigned width) {
    while (m_count < width) {
      const std::uint64_t byte = m_pos < m_size ? m_in[m_pos] : 0;
      ++m_pos;
      m_acc |= byte << m_count;
      m_count += 8;
    }
    const auto value = static_cast<std::uint32_t>(m_acc & ((std::uint64_t{1} << width) - 1));
    m_acc >>= width;
    m_count -= width;
    return value;
  }

 private:
  const unsigned char* m_in;
  std::size_t m_size;
  std::size_t m_pos = 0;
  std::uint64_t m_acc = 0;
  unsigned m_count = 0;
};

}  // namespace ish
