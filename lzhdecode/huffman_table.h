#pragma once
// A canonical prefix code read from its code lengths, as the static-Huffman
// methods store their tables: shorter codes first, and among codes of one
// length the lower symbol first. Decoding looks the next k_lookup_bits bits
// up in one table; the rarer longer codes take a second look-up.
//
// A code may be incomplete (some bit patterns name no symbol: decoding one
// is an error) but never over-full; code lengths run from 1 to 16. A table
// may also hold a single symbol that takes no bits at all.

#include <cstdint>
#include <span>
#include <vector>

#include "lzhdecode/bit_reader.h"

namespace lzhdecode {

class HuffmanTable {
 public:
  static constexpr unsigned k_max_length = 16;
  // An invalid symbol: the bits named no code.
  static constexpr std::uint32_t k_invalid = 0xFFFF;

  explicit HuffmanTable(unsigned lookup_bits) : m_lookup_bits(lookup_bits) {}

  // The code of `lengths[s]` bits for each symbol s (0: no code); false when
  // a length exceeds 16 or the lengths over-fill the code space, and when
  // no symbol has a code.
  bool build(std::span<const std::uint8_t> lengths);
  // Every bit sequence decodes to `symbol` and takes no bits.
  void set_single(std::uint32_t symbol);
  // No symbol has a code: every decode gives k_invalid (for a code that a
  // stream may send empty as long as it never uses it).
  void set_empty();
  // Whether the last build() filled the whole code space (a single symbol
  // and an empty code count as complete and incomplete).
  bool complete() const { return m_complete; }

  // The next symbol; needs 16 bits in `in` (after a refill). k_invalid, with
  // nothing consumed, when the bits name no code.
  std::uint32_t decode(BitReader& in) const {
    const std::uint32_t bits = in.peek16();
    std::uint32_t e = m_entries[bits >> (16 - m_lookup_bits)];
    if (e & k_subtable) {
      e = m_entries[(e >> 8) + (bits & ((1u << (16 - m_lookup_bits)) - 1))];
    }
    in.consume(e & 0x1F);
    return e >> 8 & 0xFFFF;
  }

 private:
  // An entry: bits 0-4 the code length, bit 7 "subtable", bits 8 and up the
  // symbol (or where the subtable starts).
  static constexpr std::uint32_t k_subtable = 0x80;
  static std::uint32_t entry(std::uint32_t symbol, unsigned length) { return symbol << 8 | length; }

  unsigned m_lookup_bits;
  bool m_complete = false;
  std::vector<std::uint32_t> m_entries;
};

}  // namespace lzhdecode
