#pragma once
// A canonical prefix code read from its code lengths, as the static-Huffman
// methods store their tables: shorter codes first, and among codes of one
// length the lower symbol first. Decoding looks the next k_lookup_bits bits
// up in one table; the rarer longer codes take a second look-up.
//
// A code may be incomplete (some bit patterns name no symbol: decoding one
// is an error) but never over-full; code lengths run from 1 to 16. A table
// may also hold a single symbol that takes no bits at all. A method whose
// lengths may run past 16 builds with build_any_length(): its rare longer
// codes are then read bit by bit (decode() says so with k_long).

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
  // From decode() of a table built by build_any_length(): the bits begin a
  // code longer than 16 bits, to be read with decode_long().
  static constexpr std::uint32_t k_long = 0xFFFE;

  explicit HuffmanTable(unsigned lookup_bits) : m_lookup_bits(lookup_bits) {}

  // The code of `lengths[s]` bits for each symbol s (0: no code); false when
  // a length exceeds 16 or the lengths over-fill the code space, and when
  // no symbol has a code.
  bool build(std::span<const std::uint8_t> lengths);
  // As build(), for lengths of up to 255 bits.
  bool build_any_length(std::span<const std::uint8_t> lengths);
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
  // The next symbol of a code longer than 16 bits, after decode() gave
  // k_long (nothing consumed); refills as it goes. k_invalid when the bits
  // name no code.
  std::uint32_t decode_long(BitReader& in) const;

 private:
  // An entry: bits 0-4 the code length, bit 7 "subtable", bits 8 and up the
  // symbol (or where the subtable starts).
  static constexpr std::uint32_t k_subtable = 0x80;
  static std::uint32_t entry(std::uint32_t symbol, unsigned length) { return symbol << 8 | length; }
  // The look-up entries of every code of at most 16 bits; every other bit
  // pattern gets `fill`.
  void fill_entries(std::span<const std::uint8_t> lengths, std::uint32_t fill);

  unsigned m_lookup_bits;
  bool m_complete = false;
  std::vector<std::uint32_t> m_entries;
  // build_any_length() only: how many codes each length has, and the
  // symbols in code order.
  std::vector<std::uint16_t> m_long_counts;
  std::vector<std::uint16_t> m_long_symbols;
};

}  // namespace lzhdecode
