#include "lzhdecode/static_huffman_decoder.h"

#include <algorithm>
#include <array>

#include "lzhdecode/bit_reader.h"
#include "lzhdecode/huffman_table.h"
#include "lzhdecode/window.h"

namespace lzhdecode {
namespace {

constexpr unsigned k_literals = 256;
constexpr unsigned k_min_match = 3;
constexpr unsigned k_max_match = 256;
constexpr unsigned k_codes = k_literals + k_max_match - k_min_match + 1;  // 510
constexpr unsigned k_code_count_bits = 9;
constexpr unsigned k_length_codes = 19;
constexpr unsigned k_length_count_bits = 5;
constexpr unsigned k_length_zero_run_after = 3;
constexpr unsigned k_max_positions = 32;

// How many bits a code table's look-up takes at once.
constexpr unsigned k_code_lookup = 12;
constexpr unsigned k_small_lookup = 8;

class StaticHuffmanDecoder final : public Decoder {
 public:
  StaticHuffmanDecoder(unsigned dictionary_bits, ByteSource& source, std::uint64_t length)
      : Decoder(length),
        m_in(source),
        m_window(1u << std::max(dictionary_bits, 13u), k_max_match, ' '),
        m_positions(std::max(dictionary_bits + 1, 14u)),
        m_position_count_bits(dictionary_bits <= 13 ? 4 : 5),
        m_codes(k_code_lookup),
        m_length_codes(k_small_lookup),
        m_position_codes(k_small_lookup) {}

 protected:
  std::size_t produce(unsigned char* into, std::size_t size) override {
    if (m_window.pending() == 0 && !decode_batch()) {
      set_damaged();
      if (m_window.pending() == 0) return 0;
    }
    return m_window.take(into, size);
  }

 private:
  bool decode_batch();
  bool read_block_start();
  bool read_small_lengths(unsigned symbols, unsigned count_bits, unsigned zero_run_after,
                          HuffmanTable& table);
  bool read_code_lengths();

  BitReader m_in;
  Window m_window;
  unsigned m_positions;
  unsigned m_position_count_bits;
  HuffmanTable m_codes;
  HuffmanTable m_length_codes;
  HuffmanTable m_position_codes;
  std::uint32_t m_block_left = 0;
};

// A table of up to 19 or 32 symbols whose lengths are stored in 3 bits with
// a unary tail.
bool StaticHuffmanDecoder::read_small_lengths(unsigned symbols, unsigned count_bits,
                                              unsigned zero_run_after, HuffmanTable& table) {
  const unsigned count = m_in.bits(count_bits);
  if (count == 0) {
    const unsigned symbol = m_in.bits(count_bits);
    if (symbol >= symbols) return false;
    table.set_single(symbol);
    return true;
  }
  if (count > symbols) return false;
  std::array<std::uint8_t, k_max_positions> lengths{};
  unsigned i = 0;
  while (i < count) {
    m_in.refill();
    unsigned length = m_in.take(3);
    if (length == 7) {
      // Up to 16 in all: at most 9 more 1 bits and the closing 0.
      while (m_in.take(1) == 1) {
        if (++length > HuffmanTable::k_max_length) return false;
      }
    }
    lengths[i++] = static_cast<std::uint8_t>(length);
    if (i == zero_run_after) {
      const unsigned zeros = m_in.take(2);
      if (i + zeros > symbols) return false;
      i += zeros;  // those lengths stay 0
    }
  }
  return table.build(std::span<const std::uint8_t>(lengths.data(), symbols));
}

bool StaticHuffmanDecoder::read_code_lengths() {
  const unsigned count = m_in.bits(k_code_count_bits);
  if (count == 0) {
    const unsigned symbol = m_in.bits(k_code_count_bits);
    if (symbol >= k_codes) return false;
    m_codes.set_single(symbol);
    return true;
  }
  if (count > k_codes) return false;
  std::array<std::uint8_t, k_codes> lengths{};
  unsigned i = 0;
  while (i < count) {
    m_in.refill();
    const std::uint32_t c = m_length_codes.decode(m_in);
    if (c == HuffmanTable::k_invalid) return false;
    if (c > 2) {
      lengths[i++] = static_cast<std::uint8_t>(c - 2);
      continue;
    }
    const unsigned zeros = c == 0 ? 1 : c == 1 ? m_in.take(4) + 3 : m_in.take(9) + 20;
    if (i + zeros > k_codes) return false;
    i += zeros;
  }
  return m_codes.build(lengths);
}

bool StaticHuffmanDecoder::read_block_start() {
  m_block_left = m_in.bits(16);
  if (!read_small_lengths(k_length_codes, k_length_count_bits, k_length_zero_run_after,
                          m_length_codes) ||
      !read_code_lengths() ||
      !read_small_lengths(m_positions, m_position_count_bits, 0, m_position_codes)) {
    return false;
  }
  return !m_in.overrun();
}

// Decodes up to a batch of bytes into the window (a copy may end a little
// past the batch, never past the member).
bool StaticHuffmanDecoder::decode_batch() {
  const std::uint64_t limit =
      m_window.position() + std::min<std::uint64_t>(remaining(), m_window.batch());
  const std::uint64_t end = m_window.position() + remaining();
  const std::uint32_t window = m_window.window();
  while (m_window.position() < limit) {
    if (m_block_left == 0) {
      if (!read_block_start()) return false;
      continue;
    }
    --m_block_left;
    m_in.refill();
    const std::uint32_t c = m_codes.decode(m_in);
    if (c < k_literals) {
      m_window.put(static_cast<unsigned char>(c));
      continue;
    }
    if (c == HuffmanTable::k_invalid) return false;
    const std::uint32_t p = m_position_codes.decode(m_in);
    if (p == HuffmanTable::k_invalid) return false;
    const std::uint32_t distance = (p < 2 ? p : (1u << (p - 1)) + m_in.take(p - 1)) + 1;
    if (distance > window) return false;
    const std::uint32_t length = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(c - k_literals + k_min_match, end - m_window.position()));
    m_window.copy(distance, length);
  }
  return !m_in.overrun();
}

}  // namespace

std::unique_ptr<Decoder> make_static_huffman_decoder(unsigned dictionary_bits, ByteSource& source,
                                                     std::uint64_t length) {
  return std::unique_ptr<Decoder>(new StaticHuffmanDecoder(dictionary_bits, source, length));
}

}  // namespace lzhdecode
