#pragma once
// The list of all 256 byte values by how recently each was output, which
// PMarc's methods code their literals with: a literal is sent as its place
// in the list, and every byte output, literal or copied, moves to the front
// (place 0); the bytes that were ahead of it move back one place.
//
// The list starts as 0x20-0x7F, 0x00-0x1F, 0xA0-0xDF, 0x80-0x9F, 0xE0-0xFF.

#include <array>
#include <cstdint>
#include <cstring>

#include "lzhdecode/window.h"

namespace lzhdecode {

class RecencyList {
 public:
  RecencyList() {
    unsigned at = 0;
    const auto run = [&](unsigned from, unsigned to) {
      for (unsigned b = from; b <= to; ++b) m_order[at++] = static_cast<unsigned char>(b);
    };
    run(0x20, 0x7F);
    run(0x00, 0x1F);
    run(0xA0, 0xDF);
    run(0x80, 0x9F);
    run(0xE0, 0xFF);
  }

  // The byte at `place` (0..255), moved to the front.
  unsigned char take(unsigned place) {
    const unsigned char byte = m_order[place];
    std::memmove(m_order.data() + 1, m_order.data(), place);
    m_order[0] = byte;
    return byte;
  }

  // `byte` moved to the front: one pass that looks for it and moves back
  // the bytes ahead of it on the way.
  void touch(unsigned char byte) {
    unsigned char moved = m_order[0];
    if (moved == byte) return;
    m_order[0] = byte;
    for (unsigned i = 1;; ++i) {
      const unsigned char next = m_order[i];
      m_order[i] = moved;
      if (next == byte) return;
      moved = next;
    }
  }

  // The byte at `place`, left where it is.
  unsigned char at(unsigned place) const { return m_order[place]; }

 private:
  std::array<unsigned char, 256> m_order;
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
