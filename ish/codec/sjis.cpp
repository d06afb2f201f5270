#include "ish/codec/sjis.h"

#include <algorithm>

#include "ish/codec/alphabets.h"
#include "ish/codec/bit_stream.h"

namespace ish {

namespace {

constexpr std::size_t k_groups = 38;
constexpr unsigned k_radix = 182;
constexpr unsigned k_last_shift = 0x40;  // a lone lead byte at the end moves up by this

// Tracks the lead state while reading or writing the symbols of one line.
class LeadState {
 public:
  // The index of byte `c` in the alphabet its position needs.
  unsigned read(unsigned char c) {
    if (m_after_lead) {
      m_after_lead = false;
      return k_sj2_values[c];
    }
    m_after_lead = is_ish_lead_byte(c);
    return k_sj1_values[c];
  }

  // The byte for `symbol` in the current position.
  char write(unsigned symbol) {
    if (m_after_lead) {
      m_after_lead = false;
      return static_cast<char>(k_sj2_symbols[symbol]);
    }
    const unsigned char c = k_sj1_symbols[symbol];
    m_after_lead = is_ish_lead_byte(c);
    return static_cast<char>(c);
  }

  bool after_lead() const { return m_after_lead; }

 private:
  bool m_after_lead = false;
};

}  // namespace

bool decode_sjis(std::string_view line, SjisRecord& record) {
  if (line.size() < k_sjis_line) return false;
  const auto* c = reinterpret_cast<const unsigned char*>(line.data());
  BitWriter writer;
  const unsigned first = k_j8_values[c[0]];
  if (first == k_not_in_alphabet) return false;
  writer.put(first, 7);
  LeadState state;
  std::size_t pos = 1;
  for (std::size_t g = 0; g < k_groups; ++g, pos += 2) {
    const unsigned a = state.read(c[pos]);
    const unsigned b = state.read(c[pos + 1]);
    if (a == k_not_in_alphabet || b == k_not_in_alphabet) return false;
    const unsigned v = k_radix * a + b;
    if (v > 0x7FFF) return false;
    writer.put(v, 15);
  }
  unsigned char last = c[pos];
  unsigned v;
  if (state.after_lead()) {
    v = k_sj2_values[last];
  } else {
    if (last >= 0x89 + k_last_shift && last <= 0x9F + k_last_shift) last = static_cast<unsigned char>(last - k_last_shift);
    v = k_sj1_values[last];
  }
  if (v >= 128) return false;  // also the marker
  writer.put(v, 7);
  writer.copy_to(record.data(), k_sjis_record);
  return true;
}

std::array<char, k_sjis_line> encode_sjis(const SjisRecord& record) {
  std::array<char, k_sjis_line> line{};
  BitReader reader(record.data(), record.size());
  line[0] = static_cast<char>(k_j8_symbols[reader.take(7)]);
  LeadState state;
  std::size_t pos = 1;
  for (std::size_t g = 0; g < k_groups; ++g, pos += 2) {
    const unsigned v = reader.take(15);
    line[pos] = state.write(v / k_radix);
    line[pos + 1] = state.write(v % k_radix);
  }
  const unsigned v = reader.take(7);
  if (state.after_lead()) {
    line[pos] = static_cast<char>(k_sj2_symbols[v]);
  } else {
    unsigned char c = k_sj1_symbols[v];
    if (is_ish_lead_byte(c)) c = static_cast<unsigned char>(c + k_last_shift);
    line[pos] = static_cast<char>(c);
  }
  return line;
}

}  // namespace ish
