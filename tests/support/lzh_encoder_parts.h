#pragma once
// The pieces of the test encoders that more than one method's encoder
// uses: the bit writer, the greedy LZSS parse, Huffman code lengths and
// canonical codes.

#include <cstdint>
#include <span>
#include <vector>

#include "tests/support/lzh_encoder.h"

namespace lzh_encode::parts {

// Bits, most significant first.
class BitWriter {
 public:
  void put(std::uint64_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) {
      m_acc = static_cast<unsigned char>(m_acc << 1 | ((value >> i) & 1));
      if (++m_count == 8) {
        m_out.push_back(m_acc);
        m_acc = 0;
        m_count = 0;
      }
    }
  }
  // A whole byte in one shift: the benchmarks' archives are written byte by byte.
  void put_byte(unsigned char byte) {
    if (m_count == 0) {
      m_out.push_back(byte);
      return;
    }
    m_out.push_back(static_cast<unsigned char>(m_acc << (8 - m_count) | byte >> m_count));
    m_acc = static_cast<unsigned char>(byte & ((1u << m_count) - 1));
  }
  std::vector<unsigned char> finish() {
    if (m_count > 0) m_out.push_back(static_cast<unsigned char>(m_acc << (8 - m_count)));
    m_count = 0;
    m_acc = 0;
    return std::move(m_out);
  }

 private:
  std::vector<unsigned char> m_out;
  unsigned char m_acc = 0;
  unsigned m_count = 0;
};

// Greedy LZSS with hash chains (`chain` candidates at the most): copies of
// `min_match` to `max_match` bytes from at most `max_distance` bytes back,
// never before the first byte. With a `pair_reach`, where no copy of 3
// bytes or more is found, a copy of 2 bytes reaching at most that far back
// (`min_match` 2 then takes it).
std::vector<Token> parse(std::span<const unsigned char> data, std::uint32_t max_distance,
                         unsigned min_match, unsigned max_match, unsigned chain = 24,
                         std::uint32_t pair_reach = 0);

// Huffman code lengths of at most `limit` bits for `freqs` (0 for unused);
// all 0 when fewer than two symbols are used.
std::vector<std::uint8_t> code_lengths(std::vector<std::uint64_t> freqs, unsigned limit);

// Canonical codes for `lengths`: shorter codes first, within one length
// the lower symbol first.
std::vector<std::uint32_t> canonical_codes(const std::vector<std::uint8_t>& lengths);

}  // namespace lzh_encode::parts
