#include "lzhdecode/huffman_table.h"

#include <array>

namespace lzhdecode {

void HuffmanTable::set_single(std::uint32_t symbol) {
  m_entries.assign(std::size_t{1} << m_lookup_bits, entry(symbol, 0));
  m_complete = true;
}

void HuffmanTable::set_empty() {
  m_entries.assign(std::size_t{1} << m_lookup_bits, entry(k_invalid, 0));
  m_complete = false;
}

bool HuffmanTable::build(std::span<const std::uint8_t> lengths) {
  std::array<std::uint32_t, k_max_length + 1> count{};
  for (const std::uint8_t length : lengths) {
    if (length > k_max_length) return false;
    ++count[length];
  }
  count[0] = 0;
  // The first code of each length, and a check that the code space of
  // 2^16 is not over-filled.
  std::array<std::uint32_t, k_max_length + 2> next{};
  std::uint32_t code = 0;
  std::uint32_t used = 0;
  for (unsigned length = 1; length <= k_max_length; ++length) {
    code = (code + count[length - 1]) << 1;
    next[length] = code;
    used += count[length] << (k_max_length - length);
  }
  if (used > (1u << k_max_length) || used == 0) return false;
  m_complete = used == (1u << k_max_length);

  const unsigned lookup = m_lookup_bits;
  const unsigned sub_bits = k_max_length - lookup;
  m_entries.assign(std::size_t{1} << lookup, entry(k_invalid, 0));
  for (std::uint32_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned length = lengths[symbol];
    if (length == 0) continue;
    const std::uint32_t c = next[length]++;
    if (length <= lookup) {
      const std::uint32_t first = c << (lookup - length);
      const std::uint32_t n = 1u << (lookup - length);
      for (std::uint32_t i = 0; i < n; ++i) m_entries[first + i] = entry(symbol, length);
      continue;
    }
    // A longer code: its first `lookup` bits lead to a subtable indexed by
    // the following sub_bits bits.
    const std::uint32_t prefix = c >> (length - lookup);
    if (!(m_entries[prefix] & k_subtable)) {
      const auto start = static_cast<std::uint32_t>(m_entries.size());
      m_entries.resize(m_entries.size() + (std::size_t{1} << sub_bits), entry(k_invalid, 0));
      m_entries[prefix] = start << 8 | k_subtable;
    }
    const std::uint32_t start = m_entries[prefix] >> 8;
    const std::uint32_t tail = c & ((1u << (length - lookup)) - 1);
    const std::uint32_t first = tail << (k_max_length - length);
    const std::uint32_t n = 1u << (k_max_length - length);
    for (std::uint32_t i = 0; i < n; ++i) m_entries[start + first + i] = entry(symbol, length);
  }
  return true;
}

}  // namespace lzhdecode
