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
//   k_symbol_bits, k_copy_bits     the most bits that symbol() and copy()
//                                  consume: one refill serves both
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
#include "lzhdecode/window_decoder.h"

namespace lzhdecode {

struct Copy {
  std::uint32_t length = 0;
  std::uint32_t distance = 0;  // 1 for the byte just written
};

template <class Format>
class BlockDecoder final : public WindowDecoder {
 public:
  // A window of `window` bytes (a power of two); `args` make the Format.
  template <class... Args>
  BlockDecoder(ByteSource& source, std::uint64_t length, std::uint32_t window, Args&&... args)
      : WindowDecoder(source, length, window, Format::k_max_match),
        m_format(std::forward<Args>(args)...) {}

 private:
  static constexpr std::uint32_t k_literals = 256;
  static_assert(Format::k_symbol_bits + Format::k_copy_bits <= BitReader::k_refill_bits,
                "a symbol and its copy are decoded after one refill");

  bool decode_batch() override {
    const std::uint64_t limit = batch_end();
    const std::uint64_t end = member_end();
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
  std::uint32_t m_block_left = 0;
};

}  // namespace lzhdecode
