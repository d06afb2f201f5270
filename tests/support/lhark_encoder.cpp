#include <algorithm>

#include "tests/support/lzh_encoder_parts.h"
#include "tests/support/lzh_more_encoders.h"

namespace lzh_encode {
namespace {

using parts::BitWriter;

constexpr unsigned k_main_symbols = 289;
constexpr unsigned k_offset_symbols = 32;
constexpr unsigned k_pre_symbols = 19;

struct Symbol {
  unsigned symbol;
  unsigned extra_bits;
  std::uint32_t extra;
};

Symbol length_symbol(std::uint32_t n) {
  if (n <= 10) return {n + 253, 0, 0};
  if (n == 514) return {288, 0, 0};
  for (unsigned s = 264; s < 288; ++s) {
    const unsigned g = (s - 264) / 4;
    const std::uint32_t base = ((4 + s % 4) << (g + 1)) + 3;
    if (n >= base && n < base + (1u << (g + 1))) return {s, g + 1, n - base};
  }
  return {0, 0, 0};  // no such length
}

Symbol offset_symbol(std::uint32_t o) {
  if (o < 4) return {o, 0, 0};
  unsigned top = 31;
  while (!(o >> top)) --top;
  const unsigned e = top - 1;
  const bool upper = (o >> e) & 1;  // o in [3 * 2^e, 4 * 2^e)
  return {2 * e + 2 + upper, e, o - ((2u + upper) << e)};
}

struct Code {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint32_t> codes;
  int single = -1;  // the one symbol used, sent with no bits
  void put(BitWriter& out, unsigned s) const {
    if (single < 0) out.put(codes[s], lengths[s]);
  }
};

Code make_code(const std::vector<std::uint64_t>& freqs) {
  Code c;
  c.lengths = parts::code_lengths(freqs, 16);
  c.codes = parts::canonical_codes(c.lengths);
  if (std::all_of(c.lengths.begin(), c.lengths.end(), [](auto l) { return l == 0; })) {
    const auto used = std::find_if(freqs.begin(), freqs.end(), [](auto f) { return f > 0; });
    c.single = used == freqs.end() ? 0 : static_cast<int>(used - freqs.begin());
  }
  return c;
}

std::size_t used_count(const Code& c) {
  std::size_t n = c.lengths.size();
  while (n > 0 && c.lengths[n - 1] == 0) --n;
  return n;
}

void put_small_length(BitWriter& out, unsigned length) {
  out.put(std::min(length, 7u), 3);
  if (length < 7) return;
  for (unsigned i = 7; i < length; ++i) out.put(1, 1);
  out.put(0, 1);
}

void put_small_code(BitWriter& out, const Code& c, unsigned count_bits, bool skip_field) {
  if (c.single >= 0) {
    out.put(0, count_bits);
    out.put(static_cast<unsigned>(c.single), count_bits);
    return;
  }
  const std::size_t n = used_count(c);
  out.put(n, count_bits);
  for (std::size_t i = 0; i < n;) {
    put_small_length(out, c.lengths[i++]);
    if (skip_field && i == 3) {
      unsigned zeros = 0;
      while (zeros < 3 && i + zeros < n && c.lengths[i + zeros] == 0) ++zeros;
      out.put(zeros, 2);
      i += zeros;
    }
  }
}

// The main code's lengths as pre-code items: a symbol and its extra bits.
std::vector<Symbol> main_length_items(const Code& main) {
  std::vector<Symbol> items;
  const std::size_t n = used_count(main);
  for (std::size_t i = 0; i < n;) {
    if (main.lengths[i] != 0) {
      items.push_back({main.lengths[i++] + 2u, 0, 0});
      continue;
    }
    std::size_t run = 0;
    while (i + run < n && main.lengths[i + run] == 0) ++run;
    i += run;
    while (run > 0) {
      std::size_t r;
      if (run >= 20) {
        r = std::min<std::size_t>(run, 531);
        items.push_back({2, 9, static_cast<std::uint32_t>(r - 20)});
      } else if (run >= 3) {
        r = std::min<std::size_t>(run, 18);
        items.push_back({1, 4, static_cast<std::uint32_t>(r - 3)});
      } else {
        r = 1;
        items.push_back({0, 0, 0});
      }
      run -= r;
    }
  }
  return items;
}

void put_block(BitWriter& out, std::span<const Token> tokens) {
  std::vector<std::uint64_t> main_freq(k_main_symbols, 0);
  std::vector<std::uint64_t> offset_freq(k_offset_symbols, 0);
  for (const Token& t : tokens) {
    if (t.length == 0) {
      ++main_freq[t.literal];
    } else {
      ++main_freq[length_symbol(t.length).symbol];
      ++offset_freq[offset_symbol(t.distance - 1).symbol];
    }
  }
  const Code main = make_code(main_freq);
  const Code offsets = make_code(offset_freq);
  std::vector<Symbol> items;
  std::vector<std::uint64_t> pre_freq(k_pre_symbols, 0);
  if (main.single < 0) {
    items = main_length_items(main);
    for (const Symbol& item : items) ++pre_freq[item.symbol];
  }
  const Code pre = make_code(pre_freq);

  out.put(tokens.size(), 16);
  put_small_code(out, pre, 5, true);
  if (main.single >= 0) {
    out.put(0, 9);
    out.put(static_cast<unsigned>(main.single), 9);
  } else {
    out.put(used_count(main), 9);
    for (const Symbol& item : items) {
      pre.put(out, item.symbol);
      out.put(item.extra, item.extra_bits);
    }
  }
  put_small_code(out, offsets, 6, false);
  for (const Token& t : tokens) {
    if (t.length == 0) {
      main.put(out, t.literal);
      continue;
    }
    const Symbol length = length_symbol(t.length);
    main.put(out, length.symbol);
    out.put(length.extra, length.extra_bits);
    const Symbol offset = offset_symbol(t.distance - 1);
    offsets.put(out, offset.symbol);
    out.put(offset.extra, offset.extra_bits);
  }
}

}  // namespace

std::vector<Token> parse_lhark(std::span<const unsigned char> data) {
  return parts::parse(data, 65536, 3, 514);
}

std::vector<unsigned char> encode_lhark(std::span<const Token> tokens, std::size_t block) {
  BitWriter out;
  for (std::size_t at = 0; at < tokens.size(); at += block) {
    put_block(out, tokens.subspan(at, std::min(block, tokens.size() - at)));
  }
  return out.finish();
}

}  // namespace lzh_encode
