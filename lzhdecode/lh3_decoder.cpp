#include "lzhdecode/lh3_decoder.h"

#include <algorithm>
#include <array>

#include "lzhdecode/block_decoder.h"
#include "lzhdecode/early_codes.h"

namespace lzhdecode {
namespace {

constexpr unsigned k_position_symbols = early::k_position_symbols;
constexpr unsigned k_position_length_bits = 4;
constexpr unsigned k_single_character_bits = 9;
constexpr unsigned k_single_position_bits = 7;
// Three codes of length 1 cannot be a prefix code: they mark a single symbol.
constexpr unsigned k_single_mark = 3;

constexpr unsigned k_code_lookup = 12;
constexpr unsigned k_position_lookup = 9;

std::array<std::uint8_t, k_position_symbols> fixed_position_lengths() {
  std::array<std::uint8_t, k_position_symbols> lengths{};
  const unsigned counts[] = {1, 2, 3, 7, 18, 47, 50};
  const std::uint8_t of_length[] = {2, 4, 5, 6, 7, 8, 9};
  unsigned at = 0;
  for (unsigned i = 0; i < 7; ++i) {
    for (unsigned n = 0; n < counts[i]; ++n) lengths[at++] = of_length[i];
  }
  return lengths;
}

// True when lengths of symbols 0, 1 and 2 (just read) mark a single symbol.
bool marks_single(const std::uint8_t* lengths, unsigned read) {
  return read == k_single_mark && lengths[0] == 1 && lengths[1] == 1 && lengths[2] == 1;
}

class Lh3Format {
 public:
  static constexpr unsigned k_max_match = early::k_max_match;
  // A character code and the escape's bits; a position code (the fixed
  // one's codes are shorter) and the low bits.
  static constexpr unsigned k_symbol_bits = HuffmanTable::k_max_length + early::k_escape_bits;
  static constexpr unsigned k_copy_bits = HuffmanTable::k_max_length + early::k_low_position_bits;

  Lh3Format() : m_codes(k_code_lookup), m_positions(k_position_lookup), m_fixed(k_position_lookup) {
    m_fixed.build(fixed_position_lengths());
  }

  bool read_block(BitReader& in, std::uint32_t& symbols) {
    symbols = in.bits(16);
    if (symbols == 0 || !read_characters(in)) return false;
    if (in.bits(1) == 0) {
      m_position_code = &m_fixed;
      return true;
    }
    m_position_code = &m_positions;
    return read_positions(in);
  }

  std::uint32_t symbol(BitReader& in) const {
    const std::uint32_t s = m_codes.decode(in);
    return s == early::k_escape ? s + in.take(early::k_escape_bits) : s;
  }

  bool copy(std::uint32_t c, BitReader& in, Copy& copy) const {
    const std::uint32_t v = m_position_code->decode(in);
    if (v == HuffmanTable::k_invalid) return false;
    copy.length = early::copy_length(c);
    copy.distance = early::distance(v, in.take(early::k_low_position_bits));
    return true;
  }

 private:
  bool read_characters(BitReader& in) {
    std::array<std::uint8_t, early::k_characters> lengths{};
    for (unsigned s = 0; s < early::k_characters; ++s) {
      in.refill();
      if (in.take(1) == 1) lengths[s] = static_cast<std::uint8_t>(in.take(4) + 1);
      if (marks_single(lengths.data(), s + 1)) {
        const unsigned single = in.bits(k_single_character_bits);
        if (single >= early::k_characters) return false;
        m_codes.set_single(single);
        return true;
      }
    }
    return m_codes.build(lengths) && m_codes.complete();
  }

  bool read_positions(BitReader& in) {
    std::array<std::uint8_t, k_position_symbols> lengths{};
    for (unsigned s = 0; s < k_position_symbols; ++s) {
      lengths[s] = static_cast<std::uint8_t>(in.bits(k_position_length_bits));
      if (marks_single(lengths.data(), s + 1)) {
        m_positions.set_single(in.bits(k_single_position_bits));
        return true;
      }
    }
    if (std::all_of(lengths.begin(), lengths.end(), [](std::uint8_t l) { return l == 0; })) {
      m_positions.set_empty();
      return true;
    }
    return m_positions.build(lengths) && m_positions.complete();
  }

  HuffmanTable m_codes;
  HuffmanTable m_positions;
  HuffmanTable m_fixed;
  const HuffmanTable* m_position_code = &m_fixed;
};

}  // namespace

std::unique_ptr<Decoder> make_lh3_decoder(ByteSource& source, std::uint64_t length) {
  return std::unique_ptr<Decoder>(new BlockDecoder<Lh3Format>(source, length, early::k_window));
}

}  // namespace lzhdecode
