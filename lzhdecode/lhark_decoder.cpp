#include "lzhdecode/lhark_decoder.h"

#include <algorithm>
#include <array>

#include "lzhdecode/block_decoder.h"
#include "lzhdecode/block_tables.h"

namespace lzhdecode {
namespace {

constexpr std::uint32_t k_window = 1u << 16;
constexpr unsigned k_literals = 256;
constexpr unsigned k_main_symbols = 289;
constexpr unsigned k_offset_symbols = 32;
// The pre-code's and the offset code's counts may go up to 31 and 63 as
// long as no symbol they cannot stand for is decoded.
constexpr SmallCodeShape k_pre_code{32, 5, 3};
constexpr SmallCodeShape k_offset_code{64, 6, 0, true};
constexpr MainCodeShape k_main_code{k_main_symbols, true};

constexpr unsigned k_code_lookup = 12;
constexpr unsigned k_small_lookup = 8;

// A base and the number of bits added to it.
struct Span {
  std::uint32_t base;
  std::uint8_t extra;
};

constexpr std::array<Span, k_main_symbols - k_literals> copy_lengths() {
  std::array<Span, k_main_symbols - k_literals> t{};
  for (unsigned s = 256; s < 264; ++s) t[s - 256] = {s - 253, 0};
  for (unsigned s = 264; s < 288; ++s) {
    const unsigned g = (s - 264) / 4;
    t[s - 256] = {((4 + s % 4) << (g + 1)) + 3, static_cast<std::uint8_t>(g + 1)};
  }
  t[288 - 256] = {514, 0};
  return t;
}

constexpr std::array<Span, k_offset_symbols> offsets() {
  std::array<Span, k_offset_symbols> t{};
  for (unsigned q = 0; q < 4; ++q) t[q] = {q, 0};
  for (unsigned q = 4; q < k_offset_symbols; ++q) {
    const unsigned e = (q - 2) / 2;
    t[q] = {(2 + q % 2) << e, static_cast<std::uint8_t>(e)};
  }
  return t;
}

// The most bits that a span of `spans` adds.
template <std::size_t N>
constexpr unsigned most_extra_bits(const std::array<Span, N>& spans) {
  unsigned most = 0;
  for (const Span& span : spans) most = std::max<unsigned>(most, span.extra);
  return most;
}

constexpr auto k_copy_lengths = copy_lengths();
constexpr auto k_offsets = offsets();
static_assert(k_copy_lengths[287 - 256].base + (1u << 6) - 1 == 514);
static_assert(k_offsets[31].base + (1u << 14) - 1 == 65535);

class LharkFormat {
 public:
  static constexpr unsigned k_max_match = 514;
  // The main code; the copy length's bits, an offset code and its bits.
  static constexpr unsigned k_symbol_bits = HuffmanTable::k_max_length;
  static constexpr unsigned k_copy_bits =
      most_extra_bits(k_copy_lengths) + HuffmanTable::k_max_length + most_extra_bits(k_offsets);

  LharkFormat()
      : m_codes(k_code_lookup), m_pre_code(k_small_lookup), m_offset_codes(k_small_lookup) {}

  bool read_block(BitReader& in, std::uint32_t& symbols) {
    symbols = in.bits(16);
    return symbols != 0 && read_small_code(in, k_pre_code, m_pre_code) &&
           read_main_code(in, m_pre_code, k_main_code, m_codes) &&
           read_small_code(in, k_offset_code, m_offset_codes);
  }

  std::uint32_t symbol(BitReader& in) const { return m_codes.decode(in); }

  bool copy(std::uint32_t c, BitReader& in, Copy& copy) const {
    const Span length = k_copy_lengths[c - k_literals];
    copy.length = length.base + in.take(length.extra);
    const std::uint32_t q = m_offset_codes.decode(in);
    if (q >= k_offset_symbols) return false;  // k_invalid too
    copy.distance = k_offsets[q].base + in.take(k_offsets[q].extra) + 1;
    return true;
  }

 private:
  HuffmanTable m_codes;
  HuffmanTable m_pre_code;
  HuffmanTable m_offset_codes;
};

}  // namespace

std::unique_ptr<Decoder> make_lhark_decoder(ByteSource& source, std::uint64_t length) {
  return std::unique_ptr<Decoder>(new BlockDecoder<LharkFormat>(source, length, k_window));
}

}  // namespace lzhdecode
