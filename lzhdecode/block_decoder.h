#pragma once
// The decoding loop that the block-coded LZSS methods share (-lh3-, -lh4-
// to -lh7-, -lhx- and LHARK's -lh7-): each block starts with its symbol
// count and its code tables, then that many symbols follow, each a literal
// byte or a copy. What a block's tables look like and what a copy symbol
// stands for is the format's; the window, the batches and the checks of
// every distance and length are here.
//
// A Format provides:
//   k_max_match                    the longest copy
//   std::uint32_t window() const   the window (a power of two)
//   bool read_block(BitReader&, std::uint32_t& symbols)
//                                  the next block's tables and symbol count;
//                                  false when they cannot be decoded
//   std::uint32_t symbol(BitReader&) const
//                                  the next symbol (the reader refilled), or
//                                  HuffmanTable::k_invalid
//   bool copy(std::uint32_t symbol, BitReader&, Copy&) const
//                                  the copy that a symbol of 256 or more
//                                  stands for; false when it cannot be one

#include <algorithm>
#include <cstdint>
#include <utility>

#include "lzhdecode/bit_reader.h"
#include "lzhdecode/huffman_table.h"
#include "lzhdecode/lzh_decoder.h"
#include "lzhdecode/window.h"

namespace lzhdecode {

struct Copy {
  std::uint32_t length = 0;
  std::uint32_t distance = 0;  // 1 for the byte just written
};

template <class Format>
class BlockDecoder final : public Decoder {
 public:
  template <class... Args>
  BlockDecoder(ByteSource& source, std::uint64_t length, Args&&... args)
      : Decoder(length),
        m_format(std::forward<Args>(args)...),
        m_in(source),
        m_window(m_format.window(), Format::k_max_match, ' ') {}

 protected:
  std::size_t produce(unsigned char* into, std::size_t size) override {
    if (m_window.pending() == 0 && !decode_batch()) {
      set_damaged();
      if (m_window.pending() == 0) return 0;
    }
    return m_window.take(into, size);
  }

 private:
  static constexpr std::uint32_t k_literals = 256;

  // Decodes up to a batch of bytes into the window (a copy may end a
  // little past the batch, never past the member).
  bool decode_batch() {
    const std::uint64_t limit =
        m_window.position() + std::min<std::uint64_t>(remaining(), m_window.batch());
    const std::uint64_t end = m_window.position() + remaining();
    const std::uint32_t window = m_window.window();
    while (m_window.position() < limit) {
      if (m_block_left == 0) {
        if (!m_format.read_block(m_in, m_block_left) || m_in.overrun()) return false;
        continue;
      }
      --m_block_left;
      m_in.refill();
      const std::uint32_t c = m_format.symbol(m_in);
      if (c < k_literals) {
        m_window.put(static_cast<unsigned char>(c));
        continue;
      }
      Copy copy;
      if (c == HuffmanTable::k_invalid || !m_format.copy(c, m_in, copy)) return false;
      if (copy.distance == 0 || copy.distance > window) return false;
      const auto length = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(copy.length, end - m_window.position()));
      m_window.copy(copy.distance, length);
    }
    return !m_in.overrun();
  }

  Format m_format;
  BitReader m_in;
  Window m_window;
  std::uint32_t m_block_left = 0;
};

}  // namespace lzhdecode
