#pragma once
// Where the bytes the quick tests of header_gates.h ask about stand in a
// short line: one pass of sixteen-byte compares over the line gives a bit
// per byte for each kind of byte, and the tests then ask the bits where a
// "!" or a "#" stands or where the trailing jis7 run begins, instead of
// searching the line once for each question. The bytes of a web page's
// markup are masked in a pass of their own, only for the lines the other
// tests leave open.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace ish::lines {

// The longest line masked; longer ones are searched byte by byte.
inline constexpr std::size_t k_masked_bytes = 128;

// One bit per byte of a line of up to k_masked_bytes, put sixteen (a
// block) at a time.
class ByteBits {
 public:
  static constexpr std::size_t k_none = SIZE_MAX;
  static constexpr std::size_t k_blocks = k_masked_bytes / 16;

  // Sets the bits of block `block` (bytes 16 * block on), put once each.
  void put(std::size_t block, std::uint32_t bits) {
    m_words[block / 4] |= static_cast<std::uint64_t>(bits) << (16 * (block % 4));
  }

  bool any() const { return (m_words[0] | m_words[1]) != 0; }
  // The first byte at `from` or after with its bit set, or k_none.
  std::size_t first_from(std::size_t from) const;
  // The last byte before `to` with its bit set, or k_none.
  std::size_t last_before(std::size_t to) const;
  // Whether a byte in [from, to) has its bit set.
  bool any_in(std::size_t from, std::size_t to) const { return from < to && first_from(from) < to; }

 private:
  std::uint64_t m_words[2] = {0, 0};
};

inline std::size_t ByteBits::first_from(std::size_t from) const {
  if (from >= k_masked_bytes) return k_none;
  const std::size_t word = from / 64;
  const std::uint64_t bits = m_words[word] & (~std::uint64_t{0} << (from % 64));
  if (bits) return word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
  if (word == 0 && m_words[1]) return 64 + static_cast<std::size_t>(std::countr_zero(m_words[1]));
  return k_none;
}

inline std::size_t ByteBits::last_before(std::size_t to) const {
  if (to > 64) {
    const std::uint64_t bits = m_words[1] & (~std::uint64_t{0} >> (128 - to));
    if (bits) return 127 - static_cast<std::size_t>(std::countl_zero(bits));
    to = 64;
  }
  if (to == 0) return k_none;
  const std::uint64_t bits = m_words[0] & (~std::uint64_t{0} >> (64 - to));
  if (bits) return 63 - static_cast<std::size_t>(std::countl_zero(bits));
  return k_none;
}

// The bytes of a line the quick tests look for.
struct ByteMasks {
  ByteBits bang;      // "!"
  ByteBits hash;      // "#"
  ByteBits high;      // from 0x80 up
  ByteBits not_jis7;  // outside the jis7 alphabet
};

// What a web page's markup needs: "&" and ";" for an entity, "<" and ">"
// for a tag.
struct MarkupMasks {
  ByteBits amp;
  ByteBits semi;
  ByteBits lt;
  ByteBits gt;
};

// Which of "!" (bit 0) and "#" (bit 1) the `n` bytes at `p` hold: the
// first look, which most lines of data end at.
unsigned header_starts(const char* p, std::size_t n);

// The masks of the `n` bytes at `p` (n <= k_masked_bytes).
void mask_bytes(const char* p, std::size_t n, ByteMasks& out);
void mask_markup(const char* p, std::size_t n, MarkupMasks& out);

}  // namespace ish::lines
