#include "ishformat/codec/jis7.h"

#include <cstring>
#include <iterator>

#include "ishformat/codec/bit_stream.h"

namespace ish {

namespace {

constexpr std::size_t k_single_chars = 4;

// The two characters of every 13-bit pair value, so that encoding a pair
// is one look-up.
struct PairTable {
  char chars[8192][2];
};

constexpr PairTable make_pairs(const std::array<char, 91>& alphabet) {
  PairTable table{};
  for (unsigned v = 0; v < 8192; ++v) {
    table.chars[v][0] = alphabet[v / 91];
    table.chars[v][1] = alphabet[v % 91];
  }
  return table;
}

constexpr PairTable k_pairs = make_pairs(k_jis7_alphabet);

// The 13-bit value of every two bytes c1 c2 as a pair, indexed c1 | c2 << 8
// (the two bytes loaded as one little-endian word),
// and k_bad_pair when either is outside the alphabet: decoding a pair is
// then one look-up in place of two and a multiply. Only the 91 x 91 entries
// of alphabet pairs (48 KB of the 128 KB) are touched by valid lines.
constexpr std::uint16_t k_bad_pair = 0x8000;

struct PairValues {
  std::uint16_t values[1 << 16];
};

constexpr PairValues make_pair_values() {
  PairValues table{};
  for (unsigned c1 = 0; c1 < 256; ++c1) {
    for (unsigned c2 = 0; c2 < 256; ++c2) {
      const unsigned a = k_jis7_values[c1];
      const unsigned b = k_jis7_values[c2];
      const bool bad = a == k_not_in_alphabet || b == k_not_in_alphabet;
      table.values[c1 | c2 << 8] =
          static_cast<std::uint16_t>(bad ? k_bad_pair : (91 * a + b) & 8191u);
    }
  }
  return table;
}

constexpr PairValues k_pair_values = make_pair_values();

}  // namespace

// The 37 pairs carry 13-bit values from stream bit 24 (byte 3) on. Eight
// values fill exactly 13 bytes, so they are packed and unpacked in groups
// of eight with two 64-bit words per group; the last five values fill
// bytes 55-62, and the top bit of the last one (stream bit 504) is dropped.
constexpr std::size_t k_pair_groups = 4;
constexpr std::size_t k_group_values = 8;
constexpr std::size_t k_group_bytes = 13;
constexpr std::size_t k_tail_values = 5;

bool decode_jis7(std::string_view line, Jis7Record& record) {
  if (line.size() < k_jis7_line) return false;
  const auto* c = reinterpret_cast<const unsigned char*>(line.data());
  // Values are 0-90 and the marker is 0xFF, so bit 7 of the or of all
  // looked-up values tells whether any byte was outside the alphabet.
  unsigned seen = 0;
  std::uint32_t singles = 0;
  for (std::size_t i = 0; i < k_single_chars; ++i) {
    const unsigned v = k_jis7_values[c[i]];
    seen |= v;
    singles |= (v & 63u) << (6 * i);
  }
  // One look-up per pair, straight into the packing: no array of values
  // between them. The marker bit of a bad pair is gathered apart, so the
  // packing needs no masking, and the test waits until the end.
  const unsigned char* pairs = c + k_single_chars;
  unsigned bad_pairs = 0;
  const auto pair = [pairs, &bad_pairs](std::size_t k) -> std::uint64_t {
    const unsigned v = k_pair_values.values[load_le16(pairs + 2 * k)];
    bad_pairs |= v;
    return v;  // k_bad_pair spoils the packing, but the line is then dropped
  };
  unsigned char bytes[k_jis7_record + 16];
  store_le64(bytes, singles);
  for (std::size_t g = 0; g < k_pair_groups; ++g) {
    const std::size_t k = g * k_group_values;
    const std::uint64_t v4 = pair(k + 4);
    const std::uint64_t low =
        pair(k) | pair(k + 1) << 13 | pair(k + 2) << 26 | pair(k + 3) << 39 | v4 << 52;
    const std::uint64_t high = v4 >> 12 | pair(k + 5) << 1 | pair(k + 6) << 14 | pair(k + 7) << 27;
    store_le64(bytes + 3 + g * k_group_bytes, low);
    store_le64(bytes + 3 + g * k_group_bytes + 8, high);
  }
  const std::size_t k = k_pair_groups * k_group_values;
  store_le64(bytes + 3 + k_pair_groups * k_group_bytes, pair(k) | pair(k + 1) << 13 |
                                                            pair(k + 2) << 26 | pair(k + 3) << 39 |
                                                            pair(k + 4) << 52);
  if ((seen & 0x80u) | (bad_pairs & k_bad_pair)) return false;
  std::memcpy(record.data(), bytes, k_jis7_record);
  return true;
}

std::array<char, k_jis7_line> encode_jis7(const Jis7Record& record) {
  unsigned char bytes[k_jis7_record + 16] = {};
  std::memcpy(bytes, record.data(), record.size());
  std::array<char, k_jis7_line> line{};
  const std::uint64_t singles = load_le64(bytes);
  for (std::size_t i = 0; i < k_single_chars; ++i)
    line[i] = k_jis7_alphabet[(singles >> (6 * i)) & 63];
  char* out = line.data() + k_single_chars;
  const auto put_pair = [&out](std::uint64_t v) {
    std::memcpy(out, k_pairs.chars[v & 8191], 2);
    out += 2;
  };
  for (std::size_t g = 0; g < k_pair_groups; ++g) {
    const std::uint64_t low = load_le64(bytes + 3 + g * k_group_bytes);
    const std::uint64_t high = load_le64(bytes + 3 + g * k_group_bytes + 8);
    put_pair(low);
    put_pair(low >> 13);
    put_pair(low >> 26);
    put_pair(low >> 39);
    put_pair(low >> 52 | high << 12);
    put_pair(high >> 1);
    put_pair(high >> 14);
    put_pair(high >> 27);
  }
  const std::uint64_t tail = load_le64(bytes + 3 + k_pair_groups * k_group_bytes);
  for (std::size_t k = 0; k < k_tail_values; ++k) put_pair(tail >> (13 * k));
  return line;
}

}  // namespace ish
