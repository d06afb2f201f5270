#include "lzhdecode/static_huffman_decoder.h"

#include <algorithm>

#include "lzhdecode/block_decoder.h"
#include "lzhdecode/block_tables.h"

namespace lzhdecode {
namespace {

constexpr unsigned k_literals = 256;
constexpr unsigned k_min_match = 3;
constexpr unsigned k_max_match = 256;
constexpr unsigned k_codes = k_literals + k_max_match - k_min_match + 1;  // 510
constexpr SmallCodeShape k_pre_code{19, 5, 3};

// How many bits a code table's look-up takes at once.
constexpr unsigned k_code_lookup = 12;
constexpr unsigned k_small_lookup = 8;

class StandardFormat {
 public:
  static constexpr unsigned k_max_match = lzhdecode::k_max_match;

  explicit StandardFormat(unsigned dictionary_bits)
      : m_window(1u << std::max(dictionary_bits, 13u)),
        m_positions{std::max(dictionary_bits + 1, 14u), dictionary_bits <= 13 ? 4u : 5u, 0},
        m_codes(k_code_lookup),
        m_pre_code(k_small_lookup),
        m_position_codes(k_small_lookup) {}

  std::uint32_t window() const { return m_window; }

  bool read_block(BitReader& in, std::uint32_t& symbols) {
    symbols = in.bits(16);
    return read_small_code(in, k_pre_code, m_pre_code) &&
           read_main_code(in, m_pre_code, {k_codes}, m_codes) &&
           read_small_code(in, m_positions, m_position_codes);
  }

  std::uint32_t symbol(BitReader& in) const { return m_codes.decode(in); }

  bool copy(std::uint32_t c, BitReader& in, Copy& copy) const {
    const std::uint32_t p = m_position_codes.decode(in);
    if (p == HuffmanTable::k_invalid) return false;
    copy.distance = (p < 2 ? p : (1u << (p - 1)) + in.take(p - 1)) + 1;
    copy.length = c - k_literals + k_min_match;
    return true;
  }

 private:
  std::uint32_t m_window;
  SmallCodeShape m_positions;
  HuffmanTable m_codes;
  HuffmanTable m_pre_code;
  HuffmanTable m_position_codes;
};

}  // namespace

std::unique_ptr<Decoder> make_static_huffman_decoder(unsigned dictionary_bits, ByteSource& source,
                                                     std::uint64_t length) {
  return std::unique_ptr<Decoder>(
      new BlockDecoder<StandardFormat>(source, length, dictionary_bits));
}

}  // namespace lzhdecode
