#include "lzhdecode/adaptive_huffman_decoder.h"

#include <algorithm>
#include <array>
#include <new>

#include "lzhdecode/adaptive_tree.h"
#include "lzhdecode/bit_reader.h"
#include "lzhdecode/huffman_table.h"
#include "lzhdecode/window_decoder.h"

namespace lzhdecode {
namespace {

constexpr std::uint32_t k_window = 4096;
constexpr unsigned k_literals = 256;
constexpr unsigned k_min_match = 3;
constexpr unsigned k_max_match = 60;
constexpr unsigned k_low_position_bits = 6;

// The upper six bits of a distance: 1 code of 3 bits, 3 of 4, 8 of 5, 12 of
// 6, 24 of 7 and 16 of 8, in order.
constexpr std::array<std::uint8_t, 64> upper_position_lengths() {
  std::array<std::uint8_t, 64> lengths{};
  const unsigned counts[] = {1, 3, 8, 12, 24, 16};
  unsigned at = 0;
  for (unsigned i = 0; i < 6; ++i) {
    for (unsigned n = 0; n < counts[i]; ++n) lengths[at++] = static_cast<std::uint8_t>(3 + i);
  }
  return lengths;
}

// After one refill: the upper six bits of a distance, then the low ones.
constexpr unsigned longest_upper_code() {
  unsigned longest = 0;
  for (const std::uint8_t length : upper_position_lengths())
    longest = std::max<unsigned>(longest, length);
  return longest;
}
static_assert(longest_upper_code() + k_low_position_bits <= BitReader::k_refill_bits);

class AdaptiveHuffmanDecoder final : public WindowDecoder {
 public:
  AdaptiveHuffmanDecoder(ByteSource& source, std::uint64_t length)
      : WindowDecoder(source, length, k_window, k_max_match), m_upper(8) {
    m_upper.build(upper_position_lengths());
  }

 private:
  bool decode_batch() override {
    const std::uint64_t limit = batch_end();
    const std::uint64_t end = member_end();
    while (m_window.position() < limit) {
      m_in.refill();
      const unsigned c = m_tree.decode(m_in);
      static_assert(AdaptiveTree::k_leaves == k_literals + k_max_match - k_min_match + 1);
      if (c < k_literals) {
        m_window.put(static_cast<unsigned char>(c));
        continue;
      }
      m_in.refill();
      const std::uint32_t upper = m_upper.decode(m_in);
      const std::uint32_t distance =
          (upper << k_low_position_bits | m_in.take(k_low_position_bits)) + 1;
      const std::uint32_t length = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(c - k_literals + k_min_match, end - m_window.position()));
      m_window.copy(distance, length);
      if (m_in.overrun()) return false;
    }
    return !m_in.overrun();
  }

  AdaptiveTree m_tree;
  HuffmanTable m_upper;
};

}  // namespace

std::unique_ptr<Decoder> make_adaptive_huffman_decoder(ByteSource& source, std::uint64_t length) {
  return std::unique_ptr<Decoder>(new AdaptiveHuffmanDecoder(source, length));
}

}  // namespace lzhdecode
