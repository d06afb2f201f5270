#pragma once
// Least-significant-bit-first bit packing over fixed records, the order
// every ISH line codec uses: a w-bit value put at stream position k has its
// bit 0 at bit (k mod 8) of byte k/8. Fields of up to 32 bits move through
// a 64-bit register: one load per field when reading, one store per 32 bits
// when writing.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ish {

inline constexpr std::size_t k_bit_buffer =
    80 + 16;  // the longest record (73) rounded up, plus room for the last stores

inline std::uint64_t load_le64(const unsigned char* p) {
  std::uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  }
  return v;
}

inline std::uint16_t load_le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline void store_le64(unsigned char* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
  }
}

// Collects fields in a register and stores them 32 bits at a time;
// copy_to hands out the first bytes. Bits past the record's end are simply
// never copied out. The bytes are the caller's (a local array): were they
// the writer's own, every store into them could be a store into its
// register and count too, which would then live in memory, not registers.
class BitWriter {
 public:
  // Collects into `bytes`, k_bit_buffer bytes of room.
  explicit BitWriter(unsigned char* bytes) : m_bytes(bytes) {}

  // `value` must fit in `width` bits, width <= 32; at most 8 * 80 bits in all.
  void put(std::uint32_t value, unsigned width) {
    m_acc |= static_cast<std::uint64_t>(value) << m_count;
    m_count += width;
    if (m_count >= 32) {
      store_le64(m_bytes + m_pos, m_acc);
      m_pos += 4;
      m_acc >>= 32;
      m_count -= 32;
    }
  }

  // The same for fields of varying width, where the branch above would be
  // hard to predict: stores after every field and moves on by whole bytes.
  void put_varying(std::uint32_t value, unsigned width) {
    m_acc |= static_cast<std::uint64_t>(value) << m_count;
    m_count += width;
    store_le64(m_bytes + m_pos, m_acc);
    const unsigned whole = m_count >> 3;  // at most 4 bytes
    m_pos += whole;
    m_acc >>= 8 * whole;
    m_count &= 7;
  }

  // The first `size` bytes collected (bits never put are 0).
  void copy_to(unsigned char* out, std::size_t size) {
    store_le64(m_bytes + m_pos, m_acc);
    std::memset(m_bytes + m_pos + 8, 0, k_bit_buffer - m_pos - 8);
    std::memcpy(out, m_bytes, size);
  }

 private:
  unsigned char* m_bytes;
  std::size_t m_pos = 0;
  std::uint64_t m_acc = 0;
  unsigned m_count = 0;
};

// Takes fields from the `size` bytes at `in`; past the end it reads zero
// bits.
class BitReader {
 public:
  BitReader(const unsigned char* in, std::size_t size) : m_in(in), m_size(size) {}

  // width <= 32.
  std::uint32_t take(unsigned width) {
    const std::size_t byte = m_pos >> 3;
    std::uint64_t v;
    if (byte + 8 <= m_size) {
      v = load_le64(m_in + byte);
    } else {
      v = 0;
      for (std::size_t i = 0; i < 8 && byte + i < m_size; ++i)
        v |= static_cast<std::uint64_t>(m_in[byte + i]) << (8 * i);
    }
    v >>= m_pos & 7;
    m_pos += width;
    return static_cast<std::uint32_t>(v & ((std::uint64_t{1} << width) - 1));
  }

 private:
  const unsigned char* m_in;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

}  // namespace ish
