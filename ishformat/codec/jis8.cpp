#include "ishformat/codec/jis8.h"

#include <cstring>

#include "ishformat/codec/alphabets.h"
#include "ishformat/codec/bit_stream.h"

namespace ish {

namespace {

// Eight characters carry 56 bits, seven record bytes: the record is nine
// such groups and a last one of seven characters over the last six bytes.
constexpr std::size_t k_group_chars = 8;
constexpr std::size_t k_group_bytes = 7;
constexpr std::size_t k_groups = 10;

}  // namespace

bool decode_jis8(std::string_view line, Jis8Record& record) {
  if (line.size() < k_jis8_line) return false;
  const auto* c = reinterpret_cast<const unsigned char*>(line.data());
  unsigned char chars[k_groups * k_group_chars];
  std::memcpy(chars, c, k_jis8_line);
  chars[k_jis8_line] = k_j8_symbols[0];  // the slot past the line: value 0, past the record
  unsigned char bytes[k_groups * k_group_bytes + 8];
  unsigned seen = 0;  // bit 7 set once a byte outside J8 was looked up
  for (std::size_t g = 0; g < k_groups; ++g) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < k_group_chars; ++i) {
      const unsigned v = k_j8_values[chars[g * k_group_chars + i]];
      seen |= v;
      word |= static_cast<std::uint64_t>(v & 0x7Fu) << (7 * i);
    }
    store_le64(bytes + g * k_group_bytes, word);
  }
  if (seen & 0x80u) return false;
  std::memcpy(record.data(), bytes, k_jis8_record);
  return true;
}

std::array<char, k_jis8_line> encode_jis8(const Jis8Record& record) {
  unsigned char bytes[k_groups * k_group_bytes + 8] = {};
  std::memcpy(bytes, record.data(), record.size());
  char chars[k_groups * k_group_chars];
  for (std::size_t g = 0; g < k_groups; ++g) {
    const std::uint64_t word = load_le64(bytes + g * k_group_bytes);
    for (std::size_t i = 0; i < k_group_chars; ++i) {
      chars[g * k_group_chars + i] = static_cast<char>(k_j8_symbols[(word >> (7 * i)) & 0x7F]);
    }
  }
  std::array<char, k_jis8_line> line;
  std::memcpy(line.data(), chars, line.size());
  return line;
}

}  // namespace ish
