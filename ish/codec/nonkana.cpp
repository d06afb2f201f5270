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

// Every byte of a line after the first carries 7 bits of the stream: a
// two-byte step a 14-bit value, a three-byte step that and a 7-bit trail,
// the tail 13 or 7 bits. So byte i (from 1) always holds stream bits
// 7(i-1) on, whatever the steps before it, and decoding is: find where the
// steps start (the only serial part), give every byte its 7-bit digit, and
// pack the digits eight to 56 bits, as in jis8 mode.
constexpr std::size_t k_last_step = k_budget + 1;  // a step may start at bytes 1-76
constexpr unsigned k_bad_digit = 0x80;             // set in a digit that does not decode

// The two digits of each pair of bytes c1 c2 at the start of a step,
// indexed c1 | c2 << 8 (one little-endian load): the 14-bit value's low 7
// bits in the low byte, its high 7 in the high byte, k_bad_digit set in
// both when the pair is not valid. One look-up in place of the four
// alphabets' and the choice between a jis7 + NK pair and a lead + trail
// pair.
struct PairTable {
  std::uint16_t digits[1 << 16];
};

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

// The digit of a trail byte after a lead byte: its SJ2 value, which must
// be below 128.
constexpr std::array<unsigned char, 256> make_trail_digits() {
  std::array<unsigned char, 256> digits{};
  for (unsigned c = 0; c < 256; ++c)
    digits[c] = k_sj2_values[c] < 128 ? k_sj2_values[c] : static_cast<unsigned char>(k_bad_digit);
  return digits;
}

constexpr std::array<unsigned char, 256> k_trail_digits = make_trail_digits();

// A jis7 byte, and a lead byte, by comparisons alone (no look-ups), so
// that the loop over a whole line below runs as vector code (written as
// plain bool logic, the form compilers turn into vector compares).
constexpr bool is_jis7(unsigned char c) {
  return c >= 0x21 && c <= 0x7E && c != '#' && c != '.' && c != '`';
}
constexpr bool is_lead(unsigned char c) {
  return (c >= 0x89 && c <= 0x97) || (c >= 0x99 && c <= 0x9F) || (c >= 0xE0 && c <= 0xE9);
}

// Eight 7-bit digits, one in each byte of `x` (byte 0 first), as one
// 56-bit field: neighbours are joined in pairs, then fours, then all
// eight, each round a mask and a shift.
constexpr std::uint64_t join_digits(std::uint64_t x) {
  x = (x & 0x007F007F007F007F) | ((x & 0x7F007F007F007F00) >> 1);
  x = (x & 0x00003FFF00003FFF) | ((x & 0x3FFF00003FFF0000) >> 2);
  return (x & 0x000000000FFFFFFF) | ((x & 0x0FFFFFFF00000000) >> 4);
}

}  // namespace

bool decode_nonkana(std::string_view line, NonKanaRecord& record) {
  if (line.size() < k_nonkana_line) return false;
  static const PairTable k_pairs = make_pairs();
  unsigned char c[k_padded];
  std::memcpy(c, line.data(), k_nonkana_line);
  std::memset(c + k_nonkana_line, 0, k_padded - k_nonkana_line);
  const unsigned first = k_jis7_values[c[0]];
  unsigned bad = first == k_not_in_alphabet;
  // The length of a step that would start at byte i: 3 after a jis7 byte
  // followed by a lead byte, else 2. Looked up for every byte first
  // (independent look-ups), so only "pos += length[pos]" links the steps.
  unsigned char jis7[k_padded];
  unsigned char lead[k_padded];
  for (std::size_t i = 0; i < k_padded; ++i) {
    jis7[i] = is_jis7(c[i]);
    lead[i] = is_lead(c[i]);
  }
  unsigned char length[k_padded];
  for (std::size_t i = 0; i < k_padded - 1; ++i)
    length[i] = static_cast<unsigned char>(2 + (jis7[i] & lead[i + 1]));
  // Each step writes its two digits and the trail digit after them; when
  // the step has no trail, the next step (or the tail) overwrites that one.
  unsigned char digits[k_padded] = {};
  std::size_t pos = 1;
  while (pos <= k_last_step) {
    const std::uint16_t pair = k_pairs.digits[load_le16(c + pos)];
    digits[pos] = static_cast<unsigned char>(pair);
    digits[pos + 1] = static_cast<unsigned char>(pair >> 8);
    digits[pos + 2] = k_trail_digits[c[pos + 2]];
    pos += length[pos];
  }
  // The tail: a jis7 pair of 13 bits when two bytes are left, one jis7
  // symbol when one is, nothing after a three-byte step that ends the line.
  if (pos == k_nonkana_line - 2) {
    const unsigned a = k_jis7_values[c[pos]];
    const unsigned b = k_jis7_values[c[pos + 1]];
    const unsigned v = 91 * a + b;
    bad |= (a == k_not_in_alphabet) | (b == k_not_in_alphabet) | (v > 0x1FFF);
    digits[pos] = static_cast<unsigned char>(v & 0x7F);
    digits[pos + 1] = static_cast<unsigned char>((v >> 7) & 0x3F);
  } else if (pos == k_nonkana_line - 1) {
    const unsigned a = k_jis7_values[c[pos]];
    bad |= a == k_not_in_alphabet;
    digits[pos] = static_cast<unsigned char>(a & 0x7F);
  }
  // Digits 1-80 (79 and 80 are 0) into ten words of 56 bits.
  constexpr std::size_t k_groups = 10;
  unsigned char bytes[k_groups * 7 + 8];
  std::uint64_t seen = 0;
  for (std::size_t g = 0; g < k_groups; ++g) {
    const std::uint64_t eight = load_le64(digits + 1 + 8 * g);
    seen |= eight;
    store_le64(bytes + 7 * g, join_digits(eight));
  }
  if (bad | ((seen & 0x8080808080808080) != 0)) return false;
  record[0] = static_cast<unsigned char>(first);
  std::memcpy(record.data() + 1, bytes, k_stream_bytes);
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
