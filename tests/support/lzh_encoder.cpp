#include "tests/support/lzh_encoder.h"

#include "tests/support/lzh_encoder_parts.h"

#include <algorithm>
#include <array>
#include <functional>
#include <queue>

#include "lzhdecode/adaptive_tree.h"
#include "tests/support/pmarc_encoder.h"

namespace lzh_encode {
namespace parts {

std::vector<Token> parse(std::span<const unsigned char> data, std::uint32_t max_distance,
                         unsigned min_match, unsigned max_match, unsigned chain,
                         std::uint32_t pair_reach) {
  constexpr unsigned k_hash_bits = 16;
  std::uint32_t ring = 1;
  while (ring < max_distance + 1) ring *= 2;
  std::vector<std::int64_t> head(std::size_t{1} << k_hash_bits, -1);
  std::vector<std::int64_t> prev(ring, -1);
  // Where each pair of bytes last began, for the copies of 2 bytes.
  std::vector<std::int64_t> last_pair(pair_reach > 0 ? 65536 : 0, -1);
  const std::size_t n = data.size();
  auto hash = [&](std::size_t at) {
    const std::uint32_t v = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
    return (v * 2654435761u) >> (32 - k_hash_bits);
  };
  auto pair = [&](std::size_t at) { return data[at] | data[at + 1] << 8; };
  auto insert = [&](std::size_t at) {
    if (pair_reach > 0 && at + 2 <= n) last_pair[pair(at)] = static_cast<std::int64_t>(at);
    if (at + 3 > n) return;
    const auto h = hash(at);
    prev[at & (ring - 1)] = head[h];
    head[h] = static_cast<std::int64_t>(at);
  };
  std::vector<Token> tokens;
  tokens.reserve(n / 2 + 1);
  std::size_t at = 0;
  while (at < n) {
    std::uint32_t best = 0;
    std::uint32_t best_distance = 0;
    if (at + 3 <= n) {
      const std::size_t limit = std::min<std::size_t>(max_match, n - at);
      std::int64_t candidate = head[hash(at)];
      for (unsigned step = 0; step < chain && candidate >= 0; ++step) {
        const std::size_t from = static_cast<std::size_t>(candidate);
        if (at - from > max_distance) break;
        std::size_t len = 0;
        while (len < limit && data[from + len] == data[at + len]) ++len;
        if (len > best) {
          best = static_cast<std::uint32_t>(len);
          best_distance = static_cast<std::uint32_t>(at - from);
          if (len == limit) break;
        }
        candidate = prev[from & (ring - 1)];
      }
    }
    if (pair_reach > 0 && best < 3 && at + 2 <= n && last_pair[pair(at)] >= 0 &&
        at - static_cast<std::size_t>(last_pair[pair(at)]) <= pair_reach) {
      best = 2;
      best_distance =
          static_cast<std::uint32_t>(at - static_cast<std::size_t>(last_pair[pair(at)]));
    }
    if (best >= min_match) {
      tokens.push_back({best, best_distance, 0});
      for (std::uint32_t i = 0; i < best; ++i) insert(at + i);
      at += best;
    } else {
      tokens.push_back({0, 0, data[at]});
      insert(at);
      ++at;
    }
  }
  return tokens;
}

std::vector<std::uint8_t> code_lengths(std::vector<std::uint64_t> freqs, unsigned limit) {
  const std::size_t n = freqs.size();
  std::vector<std::uint8_t> lengths(n, 0);
  for (;;) {
    using Item = std::pair<std::uint64_t, std::size_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    std::vector<std::size_t> parent(2 * n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      if (freqs[i] > 0) queue.push({freqs[i], i});
    }
    if (queue.size() < 2) return lengths;  // the caller writes a single symbol
    std::size_t next = n;
    while (queue.size() > 1) {
      const Item a = queue.top();
      queue.pop();
      const Item b = queue.top();
      queue.pop();
      parent[a.second] = parent[b.second] = next;
      queue.push({a.first + b.first, next++});
    }
    const std::size_t root = next - 1;
    unsigned longest = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (freqs[i] == 0) continue;
      unsigned depth = 0;
      for (std::size_t k = i; k != root; k = parent[k]) ++depth;
      lengths[i] = static_cast<std::uint8_t>(depth);
      longest = std::max(longest, depth);
    }
    if (longest <= limit) return lengths;
    for (auto& f : freqs) {
      if (f > 0) f = (f >> 1) | 1;
    }
  }
}

std::vector<std::uint32_t> canonical_codes(const std::vector<std::uint8_t>& lengths) {
  std::array<std::uint32_t, 18> count{};
  for (auto l : lengths) ++count[l];
  count[0] = 0;
  std::array<std::uint32_t, 18> next{};
  std::uint32_t code = 0;
  for (unsigned l = 1; l <= 16; ++l) {
    code = (code + count[l - 1]) << 1;
    next[l] = code;
  }
  std::vector<std::uint32_t> codes(lengths.size(), 0);
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    if (lengths[s] > 0) codes[s] = next[lengths[s]]++;
  }
  return codes;
}

}  // namespace parts

namespace {

using namespace parts;

std::size_t single_symbol(const std::vector<std::uint64_t>& freqs) {
  for (std::size_t i = 0; i < freqs.size(); ++i) {
    if (freqs[i] > 0) return i;
  }
  return 0;
}

// A length as the small tables store it.
void put_small_length(BitWriter& out, unsigned length) {
  if (length < 7) {
    out.put(length, 3);
    return;
  }
  out.put(7, 3);
  for (unsigned i = 7; i < length; ++i) out.put(1, 1);
  out.put(0, 1);
}

struct Code {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint32_t> codes;
  void put(BitWriter& out, std::size_t symbol) const { out.put(codes[symbol], lengths[symbol]); }
};

Code make_code(const std::vector<std::uint64_t>& freqs) {
  Code c;
  c.lengths = code_lengths(freqs, 16);
  c.codes = canonical_codes(c.lengths);
  return c;
}

bool is_single(const Code& c) {
  return std::count_if(c.lengths.begin(), c.lengths.end(), [](auto l) { return l > 0; }) == 0;
}

// A small table (length codes, positions); `zero_run_after` 3 for the
// length-code table.
void put_small_table(BitWriter& out, const Code& c, const std::vector<std::uint64_t>& freqs,
                     unsigned count_bits, unsigned zero_run_after) {
  if (is_single(c)) {
    out.put(0, count_bits);
    out.put(single_symbol(freqs), count_bits);
    return;
  }
  std::size_t n = c.lengths.size();
  while (n > 0 && c.lengths[n - 1] == 0) --n;
  out.put(n, count_bits);
  for (std::size_t i = 0; i < n;) {
    put_small_length(out, c.lengths[i++]);
    if (i == zero_run_after) {
      unsigned zeros = 0;
      while (zeros < 3 && i + zeros < n && c.lengths[i + zeros] == 0) ++zeros;
      out.put(zeros, 2);
      i += zeros;
    }
  }
}

struct StaticShape {
  unsigned dictionary_bits;
  unsigned positions;
  unsigned position_count_bits;
};

std::uint32_t position_symbol(std::uint32_t value) {
  std::uint32_t p = 0;
  while ((value >> p) != 0) ++p;
  return p;  // 0 for 0, 1 for 1, bit length otherwise
}

void put_block(BitWriter& out, const StaticShape& shape, std::span<const Token> tokens) {
  constexpr unsigned k_codes = 510;
  std::vector<std::uint64_t> c_freq(k_codes, 0);
  std::vector<std::uint64_t> p_freq(shape.positions, 0);
  for (const Token& t : tokens) {
    if (t.length == 0) {
      ++c_freq[t.literal];
    } else {
      ++c_freq[256 + t.length - 3];
      ++p_freq[position_symbol(t.distance - 1)];
    }
  }
  const Code c_code = make_code(c_freq);
  // The literal/length lengths, coded with the length-code table.
  std::vector<std::pair<unsigned, unsigned>> c_items;  // length-code symbol, extra bits
  std::vector<std::uint64_t> t_freq(19, 0);
  if (!is_single(c_code)) {
    std::size_t n = k_codes;
    while (n > 0 && c_code.lengths[n - 1] == 0) --n;
    for (std::size_t i = 0; i < n;) {
      if (c_code.lengths[i] != 0) {
        c_items.push_back({c_code.lengths[i] + 2u, 0});
        ++i;
        continue;
      }
      std::size_t run = 0;
      while (i + run < n && c_code.lengths[i + run] == 0) ++run;
      i += run;
      while (run > 0) {
        if (run >= 20) {
          const std::size_t r = std::min<std::size_t>(run, 531);
          c_items.push_back({2, static_cast<unsigned>(r - 20)});
          run -= r;
        } else if (run >= 3) {
          const std::size_t r = std::min<std::size_t>(run, 18);
          c_items.push_back({1, static_cast<unsigned>(r - 3)});
          run -= r;
        } else {
          c_items.push_back({0, 0});
          run -= 1;
        }
      }
    }
    for (const auto& item : c_items) ++t_freq[item.first];
  }
  const Code t_code = make_code(t_freq);
  const Code p_code = make_code(p_freq);

  out.put(tokens.size(), 16);
  if (is_single(c_code)) {
    out.put(0, 5);
    out.put(0, 5);
    out.put(0, 9);
    out.put(single_symbol(c_freq), 9);
  } else {
    put_small_table(out, t_code, t_freq, 5, 3);
    std::size_t n = k_codes;
    while (n > 0 && c_code.lengths[n - 1] == 0) --n;
    out.put(n, 9);
    for (const auto& item : c_items) {
      if (!is_single(t_code)) t_code.put(out, item.first);
      if (item.first == 1) out.put(item.second, 4);
      if (item.first == 2) out.put(item.second, 9);
    }
  }
  put_small_table(out, p_code, p_freq, shape.position_count_bits, 0);
  for (const Token& t : tokens) {
    if (t.length == 0) {
      if (!is_single(c_code)) c_code.put(out, t.literal);
      continue;
    }
    if (!is_single(c_code)) c_code.put(out, 256 + t.length - 3);
    const std::uint32_t v = t.distance - 1;
    const std::uint32_t p = position_symbol(v);
    if (!is_single(p_code)) p_code.put(out, p);
    if (p > 1) out.put(v - (1u << (p - 1)), p - 1);
  }
}

std::vector<unsigned char> encode_static(const StaticShape& shape, std::span<const Token> tokens) {
  BitWriter out;
  constexpr std::size_t k_block = 32768;
  for (std::size_t at = 0; at < tokens.size(); at += k_block) {
    put_block(out, shape, tokens.subspan(at, std::min(k_block, tokens.size() - at)));
  }
  return out.finish();
}

std::vector<unsigned char> encode_lh1(std::span<const Token> tokens) {
  std::vector<std::uint8_t> upper_lengths;
  const unsigned counts[] = {1, 3, 8, 12, 24, 16};
  for (unsigned i = 0; i < 6; ++i) upper_lengths.insert(upper_lengths.end(), counts[i], 3 + i);
  const auto upper_codes = canonical_codes(upper_lengths);
  lzhdecode::AdaptiveTree tree;
  BitWriter out;
  for (const Token& t : tokens) {
    const unsigned symbol = t.length == 0 ? t.literal : 256 + t.length - 3;
    std::uint64_t bits;
    unsigned length;
    tree.code_of(symbol, bits, length);
    out.put(bits, length);
    tree.update(symbol);
    if (t.length == 0) continue;
    const std::uint32_t v = t.distance - 1;
    out.put(upper_codes[v >> 6], upper_lengths[v >> 6]);
    out.put(v & 63, 6);
  }
  return out.finish();
}

// LArc: ring positions of the copy source.
std::uint32_t ring_position(std::size_t at, std::uint32_t distance, std::uint32_t first,
                            std::uint32_t size) {
  return static_cast<std::uint32_t>(first + at - distance) & (size - 1);
}

std::vector<unsigned char> encode_lzs(std::span<const Token> tokens) {
  BitWriter out;
  std::size_t at = 0;
  for (const Token& t : tokens) {
    if (t.length == 0) {
      out.put(1, 1);
      out.put(t.literal, 8);
      ++at;
      continue;
    }
    out.put(0, 1);
    out.put(ring_position(at, t.distance, 2048 - 17, 2048), 11);
    out.put(t.length - 2, 4);
    at += t.length;
  }
  return out.finish();
}

std::vector<unsigned char> encode_lz5(std::span<const Token> tokens) {
  std::vector<unsigned char> out;
  std::size_t at = 0;
  for (std::size_t i = 0; i < tokens.size(); i += 8) {
    const std::size_t flag_at = out.size();
    out.push_back(0);
    for (std::size_t k = 0; k < 8 && i + k < tokens.size(); ++k) {
      const Token& t = tokens[i + k];
      if (t.length == 0) {
        out[flag_at] = static_cast<unsigned char>(out[flag_at] | 1u << k);
        out.push_back(t.literal);
        ++at;
        continue;
      }
      const std::uint32_t a = ring_position(at, t.distance, 4096 - 18, 4096);
      out.push_back(static_cast<unsigned char>(a & 0xFF));
      out.push_back(static_cast<unsigned char>((a >> 4 & 0xF0) | (t.length - 3)));
      at += t.length;
    }
  }
  return out;
}

// The shape of each LZSS method: its parse limits and its encoder.
struct LzssMethod {
  std::string_view id;
  std::uint32_t max_distance;
  unsigned min_match;
  unsigned max_match;
  StaticShape shape;  // static Huffman only (dictionary_bits 0 otherwise)
};

constexpr LzssMethod k_lzss[] = {
    {"-lh1-", 4095, 3, 60, {0, 0, 0}},      {"-lh4-", 4095, 3, 256, {12, 14, 4}},
    {"-lh5-", 8191, 3, 256, {13, 14, 4}},   {"-lh6-", 32767, 3, 256, {15, 16, 5}},
    {"-lh7-", 65535, 3, 256, {16, 17, 5}},  {"-lhx-", 524287, 3, 256, {19, 20, 5}},
    {"-lzs-", 2048 - 18, 2, 17, {0, 0, 0}}, {"-lz5-", 4096 - 19, 3, 18, {0, 0, 0}},
};

const LzssMethod* find_lzss(std::string_view method) {
  for (const auto& m : k_lzss) {
    if (m.id == method) return &m;
  }
  return nullptr;
}

std::vector<unsigned char> encode(const LzssMethod& m, std::span<const Token> tokens) {
  if (m.id == "-lh1-") return encode_lh1(tokens);
  if (m.id == "-lzs-") return encode_lzs(tokens);
  if (m.id == "-lz5-") return encode_lz5(tokens);
  return encode_static(m.shape, tokens);
}

}  // namespace

std::vector<std::string_view> methods() {
  std::vector<std::string_view> all = {"-lh0-", "-lz4-", "-pm0-", "-lh1-", "-lh4-", "-lh5-",
                                       "-lh6-", "-lh7-", "-lhx-", "-lzs-", "-lz5-"};
  all.insert(all.end(), {"-pm1-", "-pm2-"});
  return all;
}

std::optional<std::vector<unsigned char>> encode_tokens(std::string_view method,
                                                        std::span<const Token> tokens) {
  if (pmarc_encode::is_pmarc_method(method)) return pmarc_encode::encode_tokens(method, tokens);
  const LzssMethod* m = find_lzss(method);
  if (!m) return std::nullopt;
  return encode(*m, tokens);
}

std::optional<std::vector<unsigned char>> compress(std::string_view method,
                                                   std::span<const unsigned char> data) {
  if (method == "-lh0-" || method == "-lz4-" || method == "-pm0-") {
    return std::vector<unsigned char>(data.begin(), data.end());
  }
  if (pmarc_encode::is_pmarc_method(method)) return pmarc_encode::compress(method, data);
  const LzssMethod* m = find_lzss(method);
  if (!m) return std::nullopt;
  const auto tokens = parse(data, m->max_distance, m->min_match, m->max_match);
  return encode(*m, tokens);
}

}  // namespace lzh_encode
