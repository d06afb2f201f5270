// -pm2- (see pmarc_decoder.h).

#include <algorithm>
#include <array>

#include "lzhdecode/bit_reader.h"
#include "lzhdecode/huffman_table.h"
#include "lzhdecode/pmarc_decoder.h"
#include "lzhdecode/recency_list.h"
#include "lzhdecode/window.h"

namespace lzhdecode {
namespace {

constexpr std::uint32_t k_window = 8192;
constexpr unsigned k_max_match = 256;
constexpr unsigned k_main_symbols = 31;  // the largest count the 5-bit field gives
constexpr unsigned k_meaningful_symbols = 29;
constexpr unsigned k_max_offset_classes = 8;
// Without an offset table, a main table of this many symbols in the
// one-symbol form is just the run symbol 28.
constexpr unsigned k_offsets_needed_from = 10;
constexpr unsigned k_run_only_table = 29;

// How a main symbol reads on: a literal (its place is base + bits), a copy
// of base (+ bits) bytes with a 6-bit offset (symbol 8) or with an offset
// class (9-27), or the run of symbol 28.
enum class Kind : std::uint8_t { literal, short_copy, copy, run };
struct Symbol {
  Kind kind;
  std::uint8_t bits;
  std::uint16_t base;
};

constexpr std::array<Symbol, k_meaningful_symbols> symbol_table() {
  std::array<Symbol, k_meaningful_symbols> t{};
  constexpr std::uint8_t literal_bits[] = {3, 3, 4, 5, 5, 5, 6, 6};
  constexpr std::uint16_t literal_base[] = {0, 8, 16, 32, 64, 96, 128, 192};
  for (unsigned s = 0; s < 8; ++s) t[s] = {Kind::literal, literal_bits[s], literal_base[s]};
  t[8] = {Kind::short_copy, 0, 2};
  for (unsigned s = 9; s <= 22; ++s) t[s] = {Kind::copy, 0, static_cast<std::uint16_t>(s - 6)};
  t[23] = {Kind::copy, 3, 17};
  t[24] = {Kind::copy, 3, 25};
  t[25] = {Kind::copy, 5, 33};
  t[26] = {Kind::copy, 6, 65};
  t[27] = {Kind::copy, 7, 129};
  t[28] = {Kind::run, 0, k_max_match};
  return t;
}
constexpr std::array<Symbol, k_meaningful_symbols> k_symbols = symbol_table();

// Offset class c: base 0 for class 0, 2^(c + 5) above; 6 extra bits for
// classes 0 and 1, c + 5 above.
constexpr std::uint8_t k_offset_bits[k_max_offset_classes] = {6, 6, 7, 8, 9, 10, 11, 12};
constexpr std::uint16_t k_offset_base[k_max_offset_classes] = {0,   64,   128,  256,
                                                               512, 1024, 2048, 4096};

// The points of the output at which tables may come again.
constexpr std::uint64_t k_first_update = 1024;
constexpr std::uint64_t k_main_update = 4096;

constexpr unsigned k_main_lookup = 11;
constexpr unsigned k_offset_lookup = 7;

class Pm2Decoder final : public Decoder {
 public:
  Pm2Decoder(ByteSource& source, std::uint64_t length)
      : Decoder(length),
        m_in(source),
        m_window(k_window, k_max_match, ' '),
        m_main(k_main_lookup),
        m_offsets(k_offset_lookup) {
    m_offsets.set_empty();
  }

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
  bool read_start();
  bool read_update();
  bool read_main_table();
  bool read_offset_table(unsigned classes);
  std::uint32_t decode_main();

  BitReader m_in;
  Window m_window;
  RecencyList m_recency;
  HuffmanTable m_main;
  HuffmanTable m_offsets;
  bool m_started = false;
  bool m_offsets_needed = false;
  std::uint64_t m_next_update = k_first_update;
};

bool Pm2Decoder::read_main_table() {
  m_in.refill();
  const unsigned count = m_in.take(5);
  const unsigned shortest = m_in.take(3);
  if (shortest == 0) {
    if (count == 0) return false;
    m_main.set_single(count - 1);
    m_offsets_needed = count >= k_offsets_needed_from && count != k_run_only_table;
    return true;
  }
  const unsigned width = m_in.take(3);
  std::array<std::uint8_t, k_main_symbols> lengths{};
  for (unsigned s = 0; s < count; ++s) {
    m_in.refill();
    const unsigned v = m_in.take(width);
    lengths[s] = static_cast<std::uint8_t>(v == 0 ? 0 : shortest + v - 1);
  }
  m_offsets_needed = count >= k_offsets_needed_from;
  // No lengths at all (a count of 0, or entries of 0 bits) is an empty
  // code, which build refuses.
  return m_main.build_any_length(std::span<const std::uint8_t>(lengths.data(), count));
}

bool Pm2Decoder::read_offset_table(unsigned classes) {
  m_in.refill();
  std::array<std::uint8_t, k_max_offset_classes> lengths{};
  unsigned coded = 0;
  unsigned last = 0;
  for (unsigned c = 0; c < classes; ++c) {
    lengths[c] = static_cast<std::uint8_t>(m_in.take(3));
    if (lengths[c] != 0) {
      ++coded;
      last = c;
    }
  }
  // One class takes no bits; none leaves a table that a copy cannot use.
  if (coded == 0) {
    m_offsets.set_empty();
    return true;
  }
  if (coded == 1) {
    m_offsets.set_single(last);
    return true;
  }
  return m_offsets.build(std::span<const std::uint8_t>(lengths.data(), classes));
}

bool Pm2Decoder::read_start() {
  m_in.refill();
  m_in.take(1);  // always 1, of no meaning
  if (!read_main_table()) return false;
  return !m_offsets_needed || read_offset_table(5);
}

// The tables due at m_next_update, once the output has reached it.
bool Pm2Decoder::read_update() {
  const std::uint64_t point = m_next_update;
  m_next_update = point < k_main_update ? 2 * point : point + k_main_update;
  if (point < k_main_update) {
    // 1 KB: 6 offset classes; 2 KB: 7.
    return !m_offsets_needed || read_offset_table(point == k_first_update ? 6 : 7);
  }
  const bool new_main = m_in.bits(1) == 1;
  if (new_main && !read_main_table()) return false;
  // At 4 KB the offset table comes whether or not the main table did.
  if (!new_main && point != k_main_update) return true;
  return !m_offsets_needed || read_offset_table(k_max_offset_classes);
}

std::uint32_t Pm2Decoder::decode_main() {
  std::uint32_t s = m_main.decode(m_in);
  if (s == HuffmanTable::k_long) {
    s = m_main.decode_long(m_in);
    m_in.refill();
  }
  return s;
}

// Decodes up to a batch of bytes into the window (a copy may end a little
// past the batch, never past the member).
bool Pm2Decoder::decode_batch() {
  if (!m_started) {
    if (!read_start()) return false;
    m_started = true;
  }
  const std::uint64_t limit =
      m_window.position() + std::min<std::uint64_t>(remaining(), m_window.batch());
  const std::uint64_t end = m_window.position() + remaining();
  while (m_window.position() < limit) {
    if (m_window.position() >= m_next_update) {
      if (!read_update()) return false;
      continue;
    }
    m_in.refill();
    const std::uint32_t s = decode_main();
    if (s >= k_meaningful_symbols) return false;
    const Symbol symbol = k_symbols[s];
    if (symbol.kind == Kind::literal) {
      m_window.put(m_recency.take(symbol.base + m_in.take(symbol.bits)));
      continue;
    }
    std::uint32_t length = symbol.base;
    std::uint32_t offset = 0;
    if (symbol.kind == Kind::short_copy) {
      offset = m_in.take(6);
    } else if (symbol.kind == Kind::copy) {
      length += m_in.take(symbol.bits);
      const std::uint32_t c = m_offsets.decode(m_in);
      if (c >= k_max_offset_classes) return false;
      offset = k_offset_base[c] + m_in.take(k_offset_bits[c]);
    }
    length = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, end - m_window.position()));
    copy_touching(m_window, m_recency, offset + 1, length);
  }
  return !m_in.overrun();
}

}  // namespace

std::unique_ptr<Decoder> make_pm2_decoder(ByteSource& source, std::uint64_t length) {
  return std::unique_ptr<Decoder>(new Pm2Decoder(source, length));
}

}  // namespace lzhdecode
