#pragma once
// The list of all 256 byte values by how recently each was output, which
// PMarc's methods code their literals with: a literal is sent as its place
// in the list, and every byte output, literal or copied, moves to the front
// (place 0); the bytes that were ahead of it move back one place.
//
// The list starts as 0x20-0x7F, 0x00-0x1F, 0xA0-0xDF, 0x80-0x9F, 0xE0-0xFF.

#include <array>
#include <bit>
#include <cstdint>

#include "lzhdecode/window.h"

namespace lzhdecode {

class RecencyList {
 public:
  RecencyList() {
    unsigned at = 0;
    const auto run = [&](unsigned from, unsigned to) {
      for (unsigned b = from; b <= to; ++b, ++at)
        m_words[at / 8] |= std::uint64_t{b} << (at % 8 * 8);
    };
    run(0x20, 0x7F);
    run(0x00, 0x1F);
    run(0xA0, 0xDF);
    run(0x80, 0x9F);
    run(0xE0, 0xFF);
  }

  // The byte at `place` (0..255), moved to the front.
  unsigned char take(unsigned place) {
    const unsigned char byte = at(place);
    move_to_front(place / 8, place % 8, byte);
    return byte;
  }

  // `byte` moved to the front.
  void touch(unsigned char byte) {
    const std::uint64_t pattern = k_ones * byte;
    for (unsigned k = 0;; ++k) {
      // The lowest zero byte of w ^ pattern is the first place of `byte`.
      const std::uint64_t x = m_words[k] ^ pattern;
      const std::uint64_t zero = (x - k_ones) & ~x & (k_ones << 7);
      if (zero != 0) {
        move_to_front(k, static_cast<unsigned>(std::countr_zero(zero)) / 8, byte);
        return;
      }
    }
  }

  // The byte at `place`, left where it is.
  unsigned char at(unsigned place) const {
    return static_cast<unsigned char>(m_words[place / 8] >> (place % 8 * 8));
  }

 private:
  static constexpr std::uint64_t k_ones = 0x0101010101010101;

  // Moves the byte at place 8 * k + j to the front: the places before it
  // move back one, a word at a time, the top byte of each carried into
  // the next.
  void move_to_front(unsigned k, unsigned j, unsigned char byte) {
    std::uint64_t carry = byte;
    for (unsigned i = 0; i < k; ++i) {
      const std::uint64_t w = m_words[i];
      m_words[i] = w << 8 | carry;
      carry = w >> 56;
    }
    const std::uint64_t w = m_words[k];
    // Bytes 0..j of the word change, those above stay.
    const std::uint64_t low = ~std::uint64_t{0} >> (56 - 8 * j);
    m_words[k] = ((w << 8 | carry) & low) | (w & ~low);
  }

  // Place 8 * k + j is byte j (from the low end) of word k.
  std::array<std::uint64_t, 32> m_words{};
};

// A copy appended to `window`, each of its bytes moved to the front of
// `list` in turn.
inline void copy_touching(Window& window, RecencyList& list, std::uint32_t distance,
                          std::uint32_t length) {
  const std::uint64_t from = window.position();
  window.copy(distance, length);
  const unsigned char* ring = window.ring();
  const std::uint32_t mask = window.mask();
  for (std::uint32_t i = 0; i < length; ++i) {
    list.touch(ring[static_cast<std::uint32_t>(from + i) & mask]);
  }
}

}  // namespace lzhdecode
