#include "ish/codec/sjis.h"

#include <cstring>

#include "ish/codec/alphabets.h"
#include "ish/codec/bit_stream.h"

namespace ish {

namespace {

constexpr std::size_t k_groups = 38;
constexpr unsigned k_radix = 182;
constexpr unsigned k_last_shift = 0x40;  // a lone lead byte at the end moves up by this

// The lead state is 0 (normal) or 1 (after a lead byte). Tables indexed by
// it keep the per-symbol work free of branches, and the next state follows
// from the current one by one bit operation, with what it needs looked up
// from the symbol or byte alone (not from the state):
//   next state = (state ^ 1) & opens[byte] = (state ^ 1) & symbol_opens[symbol]
struct StateTables {
  unsigned char symbols[2][k_sj_size];    // SJ1, SJ2
  unsigned char values[2][256];           // their inverses
  unsigned char opens[256];               // 1 for a lead byte
  unsigned char symbol_opens[k_sj_size];  // 1 when SJ1[symbol] is a lead byte
};

constexpr StateTables make_tables() {
  StateTables t{};
  for (std::size_t i = 0; i < k_sj_size; ++i) {
    t.symbols[0][i] = k_sj1_symbols[i];
    t.symbols[1][i] = k_sj2_symbols[i];
  }
  for (unsigned c = 0; c < 256; ++c) {
    t.values[0][c] = k_not_in_alphabet;
    t.values[1][c] = k_not_in_alphabet;
    t.opens[c] = is_ish_lead_byte(static_cast<unsigned char>(c)) ? 1 : 0;
  }
  for (std::size_t i = 0; i < k_sj_size; ++i) {
    t.values[0][t.symbols[0][i]] = static_cast<unsigned char>(i);
    t.values[1][t.symbols[1][i]] = static_cast<unsigned char>(i);
    t.symbol_opens[i] = t.opens[t.symbols[0][i]];
  }
  return t;
}

constexpr StateTables k_state = make_tables();

}  // namespace

bool decode_sjis(std::string_view line, SjisRecord& record) {
  if (line.size() < k_sjis_line) return false;
  const auto* c = reinterpret_cast<const unsigned char*>(line.data());
  unsigned char collected[k_bit_buffer];
  BitWriter writer(collected);
  const unsigned first = k_j8_values[c[0]];
  bool bad = first == k_not_in_alphabet;
  writer.put(first & 0x7F, 7);
  unsigned state = 0;
  std::size_t pos = 1;
  for (std::size_t g = 0; g < k_groups; ++g, pos += 2) {
    const unsigned ca = c[pos];
    const unsigned a = k_state.values[state][ca];
    state = (state ^ 1) & k_state.opens[ca];
    const unsigned cb = c[pos + 1];
    const unsigned b = k_state.values[state][cb];
    state = (state ^ 1) & k_state.opens[cb];
    const unsigned v = k_radix * a + b;
    bad |= (a == k_not_in_alphabet) | (b == k_not_in_alphabet) | (v > 0x7FFF);
    writer.put(v & 0x7FFF, 15);
  }
  unsigned last = c[pos];
  // In the normal state a last byte 0xC9-0xDF stands for the lead byte 0x40 below it.
  if (state == 0 && last >= 0x89 + k_last_shift && last <= 0x9F + k_last_shift)
    last -= k_last_shift;
  const unsigned v = k_state.values[state][last];
  if (bad || v >= 128) return false;  // also the marker
  writer.put(v, 7);
  writer.copy_to(record.data(), k_sjis_record);
  return true;
}

std::array<char, k_sjis_line> encode_sjis(const SjisRecord& record) {
  std::array<char, k_sjis_line> line{};
  BitReader reader(record.data(), record.size());
  line[0] = static_cast<char>(k_j8_symbols[reader.take(7)]);
  unsigned state = 0;
  std::size_t pos = 1;
  for (std::size_t g = 0; g < k_groups; ++g, pos += 2) {
    const unsigned v = reader.take(15);
    const unsigned a = v / k_radix;
    const unsigned b = v % k_radix;
    line[pos] = static_cast<char>(k_state.symbols[state][a]);
    state = (state ^ 1) & k_state.symbol_opens[a];
    line[pos + 1] = static_cast<char>(k_state.symbols[state][b]);
    state = (state ^ 1) & k_state.symbol_opens[b];
  }
  const unsigned v = reader.take(7);
  unsigned char last = k_state.symbols[state][v];
  if (state == 0 && is_ish_lead_byte(last)) last = static_cast<unsigned char>(last + k_last_shift);
  line[pos] = static_cast<char>(last);
  return line;
}

}  // namespace ish
