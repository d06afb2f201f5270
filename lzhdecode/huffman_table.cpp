#include "lzhdecode/huffman_table.h"

#include <algorithm>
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
  // The code space of 2^16 must not be over-filled.
  std::uint32_t used = 0;
  for (unsigned length = 1; length <= k_max_length; ++length) {
    used += count[length] << (k_max_length - length);
  }
  if (used > (1u << k_max_length) || used == 0) return false;
  m_complete = used == (1u << k_max_length);
  fill_entries(lengths, entry(k_invalid, 0));
  return true;
}

bool HuffmanTable::build_any_length(std::span<const std::uint8_t> lengths) {
  std::array<std::uint16_t, 256> count{};
  unsigned longest = 0;
  for (const std::uint8_t length : lengths) {
    ++count[length];
    longest = std::max<unsigned>(longest, length);
  }
  if (longest <= k_max_length) return build(lengths);
  // Over-full when more codes of some length are wanted than the shorter
  // ones left free. Once the free codes outnumber all symbols, nothing can
  // over-fill any more.
  std::uint64_t free = 1;
  for (unsigned length = 1; length <= longest; ++length) {
    free = 2 * free;
    if (count[length] > free) return false;
    free = std::min<std::uint64_t>(free - count[length], lengths.size() + 1);
  }
  m_complete = free == 0;
  m_long_counts.assign(count.begin(), count.begin() + longest + 1);
  m_long_counts[0] = 0;
  m_long_symbols.clear();
  for (unsigned length = 1; length <= longest; ++length) {
    for (std::uint32_t symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] == length) m_long_symbols.push_back(static_cast<std::uint16_t>(symbol));
    }
  }
  fill_entries(lengths, entry(k_long, 0));
  return true;
}

std::uint32_t HuffmanTable::decode_long(BitReader& in) const {
  // `offset` is the code read so far less the first code of its length;
  // it names a symbol of that length when below their count.
  std::uint32_t offset = 0;
  std::uint32_t index = 0;
  const auto symbols = static_cast<std::uint32_t>(m_long_symbols.size());
  for (std::size_t length = 1; length < m_long_counts.size(); ++length) {
    offset = 2 * offset + in.bits(1);
    const std::uint32_t count = m_long_counts[length];
    if (offset < count) return m_long_symbols[index + offset];
    offset -= count;
    index += count;
    // More patterns left than symbols: none of them can be reached.
    if (offset > symbols) break;
  }
  return k_invalid;
}

void HuffmanTable::fill_entries(std::span<const std::uint8_t> lengths, std::uint32_t fill) {
  std::array<std::uint32_t, k_max_length + 1> count{};
  for (const std::uint8_t length : lengths) {
    if (length <= k_max_length) ++count[length];
  }
  count[0] = 0;
  // The first code of each length.
  std::array<std::uint32_t, k_max_length + 2> next{};
  std::uint32_t code = 0;
  for (unsigned length = 1; length <= k_max_length; ++length) {
    code = (code + count[length - 1]) << 1;
    next[length] = code;
  }
  const unsigned lookup = m_lookup_bits;
  const unsigned sub_bits = k_max_length - lookup;
  m_entries.assign(std::size_t{1} << lookup, fill);
  for (std::uint32_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned length = lengths[symbol];
    if (length == 0 || length > k_max_length) continue;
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
      m_entries.resize(m_entries.size() + (std::size_t{1} << sub_bits), fill);
      m_entries[prefix] = start << 8 | k_subtable;
    }
    const std::uint32_t start = m_entries[prefix] >> 8;
    const std::uint32_t tail = c & ((1u << (length - lookup)) - 1);
    const std::uint32_t first = tail << (k_max_length - length);
    const std::uint32_t n = 1u << (k_max_length - length);
    for (std::uint32_t i = 0; i < n; ++i) m_entries[start + first + i] = entry(symbol, length);
  }
}

}  // namespace lzhdecode
