#include "ish/codec/nonkana.h"

#include <cstring>

#include "ish/codec/alphabets.h"
#include "ish/codec/bit_stream.h"

namespace ish {

namespace {

constexpr int k_budget = 75;
constexpr unsigned k_pair_values = 91 * 123;  // values below this are a jis7 + NK pair
constexpr unsigned k_trail_radix = 182;
constexpr unsigned k_lead_pairs = 29;  // LEAD indices 0-28 open a lead + trail pair
constexpr std::size_t k_stream_bytes = k_nonkana_record - 1;
constexpr std::size_t k_padded = 96;  // room for reads and writes past the line and the stream

// What each 14-bit value becomes: its two bytes, and 1 in bits 16+ when
// the second is a lead byte that takes a 7-bit trail after it.
struct StepTable {
  std::uint32_t steps[1 << 14];
};

constexpr StepTable make_steps() {
  StepTable t{};
  for (unsigned v = 0; v < (1u << 14); ++v) {
    unsigned first;
    unsigned second;
    unsigned trail = 0;
    if (v < k_pair_values) {
      first = static_cast<unsigned char>(k_jis7_alphabet[v / 123]);
      second = k_nk_symbols[v % 123];
      trail = v % 123 >= k_j7_size ? 1 : 0;
    } else {
      first = k_lead_symbols[(v - k_pair_values) / k_trail_radix];
      second = k_sj2_symbols[(v - k_pair_values) % k_trail_radix];
    }
    t.steps[v] = first | (second << 8) | (trail << 16);
  }
  return t;
}

constexpr StepTable k_steps = make_steps();

// A mask of all ones when `flag` is 1, of zeros when it is 0.
constexpr unsigned mask_of(unsigned flag) { return 0u - flag; }

// What each pair of bytes c1 c2 at the start of a decoding step stands
// for: bits 0-13 the 14-bit value, bit 14 set when a 7-bit trail byte
// follows (c1 a jis7 byte, c2 a lead byte), bit 15 set when the pair is
// not valid. One look-up in place of the four alphabets' and the choice
// between a jis7 + NK pair and a lead + trail pair.
struct PairTable {
  std::uint16_t entries[1 << 16];
};

PairTable make_pairs() {
  PairTable t{};
  for (unsigned c1 = 0; c1 < 256; ++c1) {
    for (unsigned c2 = 0; c2 < 256; ++c2) {
      const unsigned a = k_jis7_values[c1];
      unsigned entry;
      if (a != k_not_in_alphabet) {
        const unsigned b = k_nk_values[c2];
        const bool bad = b == k_not_in_alphabet;
        const bool trail = !bad && b >= k_j7_size;
        entry = bad ? 1u << 15 : (123 * a + b) | (trail ? 1u << 14 : 0);
      } else {
        const unsigned lead = k_lead_values[c1];
        const unsigned t2 = k_sj2_values[c2];
        const unsigned value = k_pair_values + k_trail_radix * lead + t2;
        const bool bad = lead >= k_lead_pairs || t2 == k_not_in_alphabet || value > 0x3FFF;
        entry = bad ? 1u << 15 : value;
      }
      t.entries[c1 << 8 | c2] = static_cast<std::uint16_t>(entry);
    }
  }
  return t;
}

}  // namespace

bool decode_nonkana(std::string_view line, NonKanaRecord& record) {
  if (line.size() < k_nonkana_line) return false;
  static const PairTable k_pairs = make_pairs();
  unsigned char c[k_padded] = {};
  std::memcpy(c, line.data(), k_nonkana_line);
  NonKanaRecord out;
  out[0] = k_jis7_values[c[0]];
  unsigned bad = out[0] == k_not_in_alphabet;
  unsigned char collected[k_bit_buffer];
  BitWriter writer(collected);
  // Each step reads two bytes, or three when a jis7 byte is followed by a
  // lead byte. What a step would be is looked up for every position first
  // (independent look-ups), so that only "pos += length" links the steps.
  std::uint16_t pair[k_padded];
  for (std::size_t i = 1; i < k_nonkana_line; ++i) pair[i] = k_pairs.entries[c[i] << 8 | c[i + 1]];
  int budget = k_budget;
  std::size_t pos = 1;
  while (budget >= 0) {
    const unsigned entry = pair[pos];
    const unsigned trail = (entry >> 14) & 1;
    const unsigned t3 = k_sj2_values[c[pos + 2]];
    bad |= (entry >> 15) | (trail & (t3 >= 128));
    writer.put_varying((entry & 0x3FFF) | ((t3 & 0x7F & mask_of(trail)) << 14), 14 + 7 * trail);
    pos += 2 + trail;
    budget -= static_cast<int>(2 + trail);
  }
  if (budget == -1) {
    const unsigned a = k_jis7_values[c[pos]];
    const unsigned b = k_jis7_values[c[pos + 1]];
    const unsigned v = 91 * a + b;
    bad |= (a == k_not_in_alphabet) | (b == k_not_in_alphabet) | (v > 0x1FFF);
    writer.put(v & 0x1FFF, 13);
  } else if (budget == -2) {
    const unsigned a = k_jis7_values[c[pos]];
    bad |= a == k_not_in_alphabet;
    writer.put(a & 0x7F, 7);
  }
  if (bad) return false;
  writer.copy_to(out.data() + 1, k_stream_bytes);
  record = out;
  return true;
}

std::array<char, k_nonkana_line> encode_nonkana(const NonKanaRecord& record) {
  unsigned char stream[k_padded] = {};
  std::memcpy(stream, record.data() + 1, k_stream_bytes);
  unsigned char out[k_padded];
  out[0] = static_cast<unsigned char>(k_jis7_alphabet[record[0] % k_j7_size]);
  // Steps start at bit multiples of 7; whether a step there would take a
  // trail byte is looked up for each first, so only the step lengths link
  // one step to the next.
  constexpr std::size_t k_starts = k_stream_bytes * 8 / 7 + 1;
  unsigned char trail_at[k_starts];
  for (std::size_t k = 0; k < k_starts; ++k) {
    const std::size_t bit = 7 * k;
    trail_at[k] = static_cast<unsigned char>(
        k_steps.steps[(load_le64(stream + (bit >> 3)) >> (bit & 7)) & 0x3FFF] >> 16);
  }
  // The budget left is always k_budget - k, k counting the 7-bit units used.
  std::size_t k = 0;
  std::size_t pos = 1;
  while (k <= static_cast<std::size_t>(k_budget)) {
    const std::size_t bit = 7 * k;
    const unsigned trail = trail_at[k];
    const std::uint64_t word = load_le64(stream + (bit >> 3)) >> (bit & 7);
    const std::uint32_t step = k_steps.steps[word & 0x3FFF];
    out[pos] = static_cast<unsigned char>(step);
    out[pos + 1] = static_cast<unsigned char>(step >> 8);
    out[pos + 2] = k_sj2_symbols[(word >> 14) & 0x7F];  // kept only after a lead byte
    pos += 2 + trail;
    k += 2 + trail;
  }
  const int budget = k_budget - static_cast<int>(k);
  const std::size_t bit = 7 * k;
  const std::uint64_t rest = load_le64(stream + (bit >> 3)) >> (bit & 7);
  if (budget == -1) {
    const unsigned v = rest & 0x1FFF;
    out[pos++] = static_cast<unsigned char>(k_jis7_alphabet[v / 91]);
    out[pos++] = static_cast<unsigned char>(k_jis7_alphabet[v % 91]);
  } else if (budget == -2) {
    out[pos++] = static_cast<unsigned char>(k_jis7_alphabet[rest & 0x7F]);
  }
  std::array<char, k_nonkana_line> line;
  std::memcpy(line.data(), out, line.size());
  return line;
}

}  // namespace ish
