#include "ish/codec/jis7.h"

#include <cstring>
#include <iterator>

#include "ish/codec/bit_stream.h"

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
  std::uint64_t values[k_pair_groups * k_group_values + k_tail_values];
  for (std::size_t k = 0; k < std::size(values); ++k) {
    const unsigned a = k_jis7_values[c[k_single_chars + 2 * k]];
    const unsigned b = k_jis7_values[c[k_single_chars + 2 * k + 1]];
    seen |= a | b;
    values[k] = (91 * a + b) & 8191u;
  }
  if (seen & 0x80u) return false;
  unsigned char bytes[k_jis7_record + 16];
  store_le64(bytes, singles);
  for (std::size_t g = 0; g < k_pair_groups; ++g) {
    const std::uint64_t* v = values + g * k_group_values;
    const std::uint64_t low = v[0] | v[1] << 13 | v[2] << 26 | v[3] << 39 | v[4] << 52;
    const std::uint64_t high = v[4] >> 12 | v[5] << 1 | v[6] << 14 | v[7] << 27;
    store_le64(bytes + 3 + g * k_group_bytes, low);
    store_le64(bytes + 3 + g * k_group_bytes + 8, high);
  }
  const std::uint64_t* v = values + k_pair_groups * k_group_values;
  store_le64(bytes + 3 + k_pair_groups * k_group_bytes,
             v[0] | v[1] << 13 | v[2] << 26 | v[3] << 39 | v[4] << 52);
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
