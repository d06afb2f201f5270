#include <algorithm>

#include "tests/support/lzh_encoder_parts.h"
#include "tests/support/lzh_more_encoders.h"

namespace lzh_encode {
namespace {

using parts::BitWriter;

constexpr unsigned k_characters = 286;
constexpr unsigned k_escape = 285;
constexpr unsigned k_positions = 128;

struct Code {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint32_t> codes;
  void put(BitWriter& out, unsigned s) const {
    if (!codes.empty()) out.put(codes[s], lengths[s]);
  }
};

// The character symbol of a token, and its escape bits (-1: none).
std::pair<unsigned, int> character(const Token& t) {
  if (t.length == 0) return {t.literal, -1};
  if (t.length < 32) return {t.length + 253, -1};
  return {k_escape, static_cast<int>(t.length - 32)};
}

int single_of(const std::vector<std::uint64_t>& freqs, const std::vector<std::uint8_t>& lengths) {
  if (!std::all_of(lengths.begin(), lengths.end(), [](auto l) { return l == 0; })) return -1;
  const auto used = std::find_if(freqs.begin(), freqs.end(), [](auto f) { return f > 0; });
  return used == freqs.end() ? 0 : static_cast<int>(used - freqs.begin());
}

std::vector<std::uint8_t> fixed_position_lengths() {
  std::vector<std::uint8_t> lengths;
  const unsigned counts[] = {1, 2, 3, 7, 18, 47, 50};
  const std::uint8_t of_length[] = {2, 4, 5, 6, 7, 8, 9};
  for (unsigned i = 0; i < 7; ++i) lengths.insert(lengths.end(), counts[i], of_length[i]);
  return lengths;
}

void put_block(BitWriter& out, std::span<const Token> tokens, bool fixed_positions) {
  std::vector<std::uint64_t> c_freq(k_characters, 0);
  std::vector<std::uint64_t> p_freq(k_positions, 0);
  for (const Token& t : tokens) {
    ++c_freq[character(t).first];
    if (t.length != 0) ++p_freq[(t.distance - 1) >> 6];
  }
  out.put(tokens.size(), 16);
  Code c;
  c.lengths = parts::code_lengths(c_freq, 16);
  const int c_single = single_of(c_freq, c.lengths);
  if (c_single >= 0) {
    for (int i = 0; i < 3; ++i) out.put(0b10000, 5);  // three lengths of 1
    out.put(static_cast<unsigned>(c_single), 9);
  } else {
    c.codes = parts::canonical_codes(c.lengths);
    for (const auto l : c.lengths) {
      if (l == 0) {
        out.put(0, 1);
      } else {
        out.put(1, 1);
        out.put(l - 1u, 4);
      }
    }
  }
  Code p;
  const bool any_copy = std::any_of(p_freq.begin(), p_freq.end(), [](auto f) { return f > 0; });
  if (fixed_positions || !any_copy) {
    out.put(0, 1);
    p.lengths = fixed_position_lengths();
    p.codes = parts::canonical_codes(p.lengths);
  } else {
    out.put(1, 1);
    p.lengths = parts::code_lengths(p_freq, 15);
    const int p_single = single_of(p_freq, p.lengths);
    if (p_single >= 0) {
      out.put(0x111, 12);  // three lengths of 1
      out.put(static_cast<unsigned>(p_single), 7);
    } else {
      p.codes = parts::canonical_codes(p.lengths);
      for (const auto l : p.lengths) out.put(l, 4);
    }
  }
  for (const Token& t : tokens) {
    const auto [symbol, escape] = character(t);
    c.put(out, symbol);
    if (escape >= 0) out.put(static_cast<unsigned>(escape), 8);
    if (t.length == 0) continue;
    const std::uint32_t offset = t.distance - 1;
    p.put(out, offset >> 6);
    out.put(offset & 63, 6);
  }
}

}  // namespace

std::vector<Token> parse_lh2(std::span<const unsigned char> data) {
  return parts::parse(data, 8192, 3, 287);
}

std::vector<unsigned char> encode_lh3(std::span<const Token> tokens, std::size_t block) {
  BitWriter out;
  bool fixed = false;
  for (std::size_t at = 0; at < tokens.size(); at += block) {
    put_block(out, tokens.subspan(at, std::min(block, tokens.size() - at)), fixed);
    fixed = !fixed;
  }
  return out.finish();
}

}  // namespace lzh_encode
