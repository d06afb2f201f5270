#include "ish/codec/jis7.h"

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

// Appends `width` bits of `value` to the record at bit position `bit`.
void put_bits(Jis7Record& record, unsigned& bit, unsigned value, unsigned width) {
  for (unsigned i = 0; i < width; ++i, ++bit) {
    if (bit >= k_jis7_record * 8) return;  // bit 504 has no place in the record
    if (value & (1u << i)) record[bit / 8] = static_cast<unsigned char>(record[bit / 8] | (1u << (bit % 8)));
  }
}

unsigned get_bits(const Jis7Record& record, unsigned& bit, unsigned width) {
  unsigned value = 0;
  for (unsigned i = 0; i < width; ++i, ++bit) {
    if (bit < k_jis7_record * 8 && (record[bit / 8] >> (bit % 8)) & 1u) value |= 1u << i;
  }
  return value;
}

}  // namespace

const std::array<char, 91> k_jis7_alphabet = make_alphabet();
const std::array<unsigned char, 256> k_jis7_values = make_values(make_alphabet());

bool decode_jis7(std::string_view line, Jis7Record& record) {
  const auto value_at = [&line](std::size_t i) -> int {
    if (i >= line.size()) return -1;
    const unsigned char v = k_jis7_values[static_cast<unsigned char>(line[i])];
    return v == k_not_in_alphabet ? -1 : v;
  };
  Jis7Record out{};
  unsigned bit = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int v = value_at(i);
    if (v < 0) return false;
    put_bits(out, bit, static_cast<unsigned>(v) % 64, 6);
  }
  for (std::size_t i = 4; i < k_jis7_line; i += 2) {
    const int a = value_at(i);
    if (a < 0) return false;
    const int b = value_at(i + 1);
    if (b < 0) return false;
    put_bits(out, bit, static_cast<unsigned>(91 * a + b) % 8192, 13);
  }
  record = out;
  return true;
}

std::array<char, k_jis7_line> encode_jis7(const Jis7Record& record) {
  std::array<char, k_jis7_line> line{};
  unsigned bit = 0;
  for (std::size_t i = 0; i < 4; ++i) line[i] = k_jis7_alphabet[get_bits(record, bit, 6)];
  for (std::size_t i = 4; i < k_jis7_line; i += 2) {
    const unsigned v = get_bits(record, bit, 13);
    line[i] = k_jis7_alphabet[v / 91];
    line[i + 1] = k_jis7_alphabet[v % 91];
  }
  return line;
}

}  // namespace ish
