#include "ish/codec/jis8.h"

#include <algorithm>

#include "ish/codec/alphabets.h"
#include "ish/codec/bit_stream.h"

namespace ish {

bool decode_jis8(std::string_view line, Jis8Record& record) {
  if (line.size() < k_jis8_line) return false;
  const auto* c = reinterpret_cast<const unsigned char*>(line.data());
  unsigned seen = 0;  // bit 7 set once a byte outside J8 was looked up
  BitWriter writer;
  for (std::size_t i = 0; i < k_jis8_line; ++i) {
    const unsigned v = k_j8_values[c[i]];
    seen |= v;
    writer.put(v & 0x7Fu, 7);
  }
  if (seen & 0x80u) return false;
  writer.copy_to(record.data(), k_jis8_record);
  return true;
}

std::array<char, k_jis8_line> encode_jis8(const Jis8Record& record) {
  std::array<char, k_jis8_line> line{};
  BitReader reader(record.data(), record.size());
  for (std::size_t i = 0; i < k_jis8_line; ++i) {
    line[i] = static_cast<char>(k_j8_symbols[reader.take(7)]);
  }
  return line;
}

}  // namespace ish
