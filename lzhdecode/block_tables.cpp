#include "lzhdecode/block_tables.h"

#include <array>
#include <span>

namespace lzhdecode {
namespace {

constexpr unsigned k_max_small_symbols = 64;
constexpr unsigned k_main_count_bits = 9;
constexpr unsigned k_max_main_symbols = 510;
// Pre-code symbols 3 to 18 give lengths 1 to 16; 19 and up would give more.
constexpr unsigned k_pre_symbols = 19;

bool build(std::span<const std::uint8_t> lengths, bool empty_allowed, HuffmanTable& table) {
  if (table.build(lengths)) return true;
  for (const std::uint8_t length : lengths) {
    if (length != 0) return false;
  }
  if (!empty_allowed) return false;
  table.set_empty();
  return true;
}

}  // namespace

bool read_small_code(BitReader& in, const SmallCodeShape& shape, HuffmanTable& table) {
  const unsigned count = in.bits(shape.count_bits);
  if (count == 0) {
    const unsigned symbol = in.bits(shape.count_bits);
    if (symbol >= shape.symbols) return false;
    table.set_single(symbol);
    return true;
  }
  if (count > shape.symbols || shape.symbols > k_max_small_symbols) return false;
  std::array<std::uint8_t, k_max_small_symbols> lengths{};
  unsigned i = 0;
  while (i < count) {
    in.refill();
    unsigned length = in.take(3);
    if (length == 7) {
      // Up to 16 in all: at most 9 more 1 bits and the closing 0.
      while (in.take(1) == 1) {
        if (++length > HuffmanTable::k_max_length) return false;
      }
    }
    lengths[i++] = static_cast<std::uint8_t>(length);
    if (i == shape.zero_run_after) {
      const unsigned zeros = in.take(2);
      if (i + zeros > shape.symbols) return false;
      i += zeros;  // those lengths stay 0
    }
  }
  return build(std::span<const std::uint8_t>(lengths.data(), shape.symbols), shape.empty_allowed,
               table);
}

bool read_main_code(BitReader& in, const HuffmanTable& pre_code, const MainCodeShape& shape,
                    HuffmanTable& table) {
  unsigned count = in.bits(k_main_count_bits);
  // Archivers in the field write 511 lengths over the 510 symbols; the
  // length of the symbol that is not there is never read (the stream goes
  // on with the next code), and the member's CRC is the final check.
  if (count == shape.symbols + 1 && count == (1u << k_main_count_bits) - 1) count = shape.symbols;
  if (count == 0) {
    const unsigned symbol = in.bits(k_main_count_bits);
    if (symbol >= shape.symbols) return false;
    table.set_single(symbol);
    return true;
  }
  if (count > shape.symbols || shape.symbols > k_max_main_symbols) return false;
  const unsigned run_limit = shape.runs_within_count ? count : shape.symbols;
  std::array<std::uint8_t, k_max_main_symbols> lengths{};
  unsigned i = 0;
  while (i < count) {
    in.refill();
    const std::uint32_t t = pre_code.decode(in);
    if (t >= k_pre_symbols) return false;  // k_invalid too
    if (t > 2) {
      lengths[i++] = static_cast<std::uint8_t>(t - 2);
      continue;
    }
    const unsigned zeros = t == 0 ? 1 : t == 1 ? in.take(4) + 3 : in.take(9) + 20;
    if (i + zeros > run_limit) return false;
    i += zeros;
  }
  return table.build(std::span<const std::uint8_t>(lengths.data(), shape.symbols));
}

}  // namespace lzhdecode
