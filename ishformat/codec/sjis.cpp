#include "ishformat/codec/sjis.h"

#include "ishformat/codec/alphabets.h"
#include "ishformat/codec/bit_stream.h"
#include "ishformat/codec/sjis_wide.h"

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

// The 15-bit value of every two bytes c1 c2 read from a lead state,
// indexed state << 16 | c1 | c2 << 8 (the bytes loaded as one
// little-endian word), k_bad_pair when a byte is outside its alphabet or
// the value exceeds 15 bits: a pair is then one look-up, not two and a
// multiply. Valid lines touch about half of the 256 KB.
constexpr unsigned k_bad_pair = 0x8000;

struct PairValues {
  std::uint16_t values[2 << 16];
  // The lead state after the pair, indexed c1 | c2 << 8: bit s for a pair
  // read from state s.
  unsigned char next[1 << 16];
};

PairValues make_pair_values() {
  PairValues t{};
  for (unsigned state = 0; state < 2; ++state) {
    for (unsigned c1 = 0; c1 < 256; ++c1) {
      const unsigned a = k_state.values[state][c1];
      const unsigned after = (state ^ 1) & k_state.opens[c1];
      for (unsigned c2 = 0; c2 < 256; ++c2) {
        const unsigned b = k_state.values[after][c2];
        const unsigned v = k_radix * a + b;
        const bool bad = a == k_not_in_alphabet || b == k_not_in_alphabet || v > 0x7FFF;
        t.values[state << 16 | c1 | c2 << 8] = static_cast<std::uint16_t>(bad ? k_bad_pair : v);
        const unsigned next = (after ^ 1) & k_state.opens[c2];
        t.next[c1 | c2 << 8] = static_cast<unsigned char>(t.next[c1 | c2 << 8] | next << state);
      }
    }
  }
  return t;
}

}  // namespace

bool decode_sjis(std::string_view line, SjisRecord& record) {
  if (line.size() < k_sjis_line) return false;
  static const bool wide = sjis_wide_available();
  const auto* c = reinterpret_cast<const unsigned char*>(line.data());
  return wide ? decode_sjis_wide(c, record) : decode_sjis_plain(c, record);
}

bool decode_sjis_plain(const unsigned char* c, SjisRecord& record) {
  const unsigned first = k_j8_values[c[0]];
  // Only the lead state links one pair to the next, and it costs a
  // look-up and two bit operations per pair (the look-up depends on it, it on none of them);
  // every check is gathered into one word and tested once at the end.
  static const PairValues k_pairs = make_pair_values();
  std::uint64_t v[k_groups];
  unsigned seen = 0;  // k_bad_pair set for a pair that does not decode
  unsigned state = 0;
  for (std::size_t g = 0; g < k_groups; ++g) {
    const unsigned char* pair = c + 1 + 2 * g;
    const unsigned both = load_le16(pair);
    const unsigned value = k_pairs.values[state << 16 | both];
    state = (k_pairs.next[both] >> state) & 1;
    seen |= value;
    v[g] = value;
  }
  unsigned last = c[1 + 2 * k_groups];
  // In the normal state a last byte 0xC9-0xDF stands for the lead byte 0x40 below it.
  if (state == 0 && last >= 0x89 + k_last_shift && last <= 0x9F + k_last_shift)
    last -= k_last_shift;
  const unsigned last_value = k_state.values[state][last];
  if (first == k_not_in_alphabet || (seen & k_bad_pair) || last_value >= 128)
    return false;  // also the marker
  // Four values to a word, the last 7 bits after the final two.
  std::uint64_t quads[10];
  for (std::size_t q = 0; q < 9; ++q)
    quads[q] = v[4 * q] | v[4 * q + 1] << 15 | v[4 * q + 2] << 30 | v[4 * q + 3] << 45;
  quads[9] = v[36] | v[37] << 15 | std::uint64_t{last_value} << 30;
  put_sjis_record(first, quads, record);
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
