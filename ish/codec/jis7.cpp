#include "ish/codec/jis7.h"


#include "ish/codec/bit_stream.h"

namespace ish {

namespace {

constexpr std::array<char, 91> make_alphabet() {
  std::array<char, 91> alphabet{};
  std::size_t n = 0;
  for (int c = 0x21; c <= 0x7E; ++c) {
    if (c == '#' || c == '.' || c == '`') continue;
    alphabet[n++] = static_cast<char>(c);
  }
  return alphabet;
}

constexpr std::array<unsigned char, 256> make_values(const std::array<char, 91>& alphabet) {
  std::array<unsigned char, 256> values{};
  for (auto& v : values) v = k_not_in_alphabet;
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    values[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
  }
  return values;
}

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

constexpr PairTable k_pairs = make_pairs(make_alphabet());

}  // namespace

const std::array<char, 91> k_jis7_alphabet = make_alphabet();
const std::array<unsigned char, 256> k_jis7_values = make_values(make_alphabet());

bool decode_jis7(std::string_view line, Jis7Record& record) {
  if (line.size() < k_jis7_line) return false;
  const auto* c = reinterpret_cast<const unsigned char*>(line.data());
  // Values are 0-90 and the marker is 0xFF, so bit 7 of the or of all
  // looked-up values tells whether any byte was outside the alphabet.
  unsigned seen = 0;
  BitWriter writer;
  for (std::size_t i = 0; i < k_single_chars; ++i) {
    const unsigned v = k_jis7_values[c[i]];
    seen |= v;
    writer.put(v & 63u, 6);
  }
  for (std::size_t i = k_single_chars; i < k_jis7_line; i += 2) {
    const unsigned a = k_jis7_values[c[i]];
    const unsigned b = k_jis7_values[c[i + 1]];
    seen |= a | b;
    writer.put((91 * a + b) & 8191u, 13);
  }
  if (seen & 0x80u) return false;
  writer.copy_to(record.data(), k_jis7_record);
  return true;
}

std::array<char, k_jis7_line> encode_jis7(const Jis7Record& record) {
  std::array<char, k_jis7_line> line{};
  BitReader reader(record.data(), record.size());
  for (std::size_t i = 0; i < k_single_chars; ++i) line[i] = k_jis7_alphabet[reader.take(6)];
  for (std::size_t i = k_single_chars; i < k_jis7_line; i += 2) {
    const unsigned v = reader.take(13);
    line[i] = k_pairs.chars[v][0];
    line[i + 1] = k_pairs.chars[v][1];
  }
  return line;
}

}  // namespace ish
