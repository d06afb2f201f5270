#include "ishformat/codec/nonkana.h"

#include <cstring>

#include "ishformat/codec/alphabets.h"
#include "ishformat/codec/bit_stream.h"
#include "ishformat/codec/nonkana_forms.h"
#include "ishformat/codec/nonkana_parts.h"

namespace ish {

using namespace nonkana_detail;

namespace {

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

PairTable make_pairs() {
  PairTable t{};
  for (unsigned c1 = 0; c1 < 256; ++c1) {
    for (unsigned c2 = 0; c2 < 256; ++c2) {
      const unsigned a = k_jis7_values[c1];
      bool bad;
      unsigned value = 0;
      if (a != k_not_in_alphabet) {
        const unsigned b = k_nk_values[c2];
        bad = b == k_not_in_alphabet;
        value = 123 * a + b;
      } else {
        const unsigned lead = k_lead_values[c1];
        const unsigned t2 = k_sj2_values[c2];
        value = k_pair_values + k_trail_radix * lead + t2;
        bad = lead >= k_lead_pairs || t2 == k_not_in_alphabet || value > 0x3FFF;
      }
      const unsigned digits =
          bad ? (k_bad_digit | k_bad_digit << 8) : ((value & 0x7F) | (value >> 7) << 8);
      t.digits[c1 | c2 << 8] = static_cast<std::uint16_t>(digits);
    }
  }
  return t;
}

using Decoder = bool (*)(std::string_view, NonKanaRecord&);

Decoder fastest_decoder() {
  return nonkana_wide_available() ? decode_nonkana_wide : decode_nonkana_walk;
}

}  // namespace

const PairTable& nonkana_detail::pair_table() {
  static const PairTable k_pairs = make_pairs();
  return k_pairs;
}

// The form is chosen once, at the first line.
bool decode_nonkana(std::string_view line, NonKanaRecord& record) {
  static const Decoder k_decoder = fastest_decoder();
  return k_decoder(line, record);
}

// Step by step: the form for every processor without the wide one, and
// the reference the wide one is tested against.
bool decode_nonkana_walk(std::string_view line, NonKanaRecord& record) {
  if (line.size() < k_nonkana_line) return false;
  const PairTable& pairs = pair_table();
  unsigned char c[k_padded];
  std::memcpy(c, line.data(), k_nonkana_line);
  std::memset(c + k_nonkana_line, 0, k_padded - k_nonkana_line);
  // The length of a step that would start at byte i, looked up for every
  // byte first (independent look-ups), so only "pos += length[pos]" links
  // the steps.
  unsigned char jis7[k_padded];
  unsigned char lead[k_padded];
  for (std::size_t i = 0; i < k_padded; ++i) {
    jis7[i] = is_jis7(c[i]);
    lead[i] = is_lead(c[i]);
  }
  unsigned char length[k_padded];
  for (std::size_t i = 0; i < k_padded - 1; ++i)
    length[i] = static_cast<unsigned char>(2 + (jis7[i] & lead[i + 1]));
  unsigned char digits[k_padded] = {};
  std::size_t pos = 1;
  while (pos <= k_last_step) {
    put_step(pairs, c, digits, pos);
    pos += length[pos];
  }
  return finish_line(c, digits, pos, record);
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
