#include "lzhdecode/lh2_decoder.h"

#include <algorithm>

#include "lzhdecode/adaptive_tree.h"
#include "lzhdecode/bit_reader.h"
#include "lzhdecode/early_codes.h"
#include "lzhdecode/window.h"

namespace lzhdecode {
namespace {

constexpr unsigned k_literals = 256;
constexpr std::uint32_t k_bytes_per_position = 64;
constexpr std::uint32_t k_position_rebuild = 32768;

// The position code, its count of updates and the output it has grown for.
class PositionCode {
 public:
  PositionCode() : m_code(1) {}

  // Adds the symbols that `output` bytes so far call for.
  void grow(std::uint64_t output) {
    for (unsigned t = m_code.symbols(); t < early::k_position_symbols &&
                                        output > std::uint64_t{k_bytes_per_position} * t;
         ++t) {
      m_code.split_lightest(t);
      update(t);
    }
  }

  unsigned decode(BitReader& in) {
    const unsigned v = m_code.find(in);
    update(v);
    return v;
  }

 private:
  void update(unsigned symbol) {
    if (m_updates == k_position_rebuild) {
      m_code.rebuild();
      m_updates = m_code.root_weight();
    }
    if (m_code.symbols() > 1) m_code.add_one(symbol);
    ++m_updates;
  }

  AdaptiveCode<early::k_position_symbols> m_code;
  std::uint32_t m_updates = 0;
};

class Lh2Decoder final : public Decoder {
 public:
  Lh2Decoder(ByteSource& source, std::uint64_t length)
      : Decoder(length), m_in(source), m_window(early::k_window, early::k_max_match, ' ') {}

 protected:
  std::size_t produce(unsigned char* into, std::size_t size) override {
    if (m_window.pending() == 0 && !decode_batch()) {
      set_damaged();
      if (m_window.pending() == 0) return 0;
    }
    return m_window.take(into, size);
  }

 private:
  bool decode_batch() {
    const std::uint64_t limit =
        m_window.position() + std::min<std::uint64_t>(remaining(), m_window.batch());
    const std::uint64_t end = m_window.position() + remaining();
    while (m_window.position() < limit) {
      std::uint32_t c = m_characters.decode(m_in);
      if (c < k_literals) {
        m_window.put(static_cast<unsigned char>(c));
        continue;
      }
      if (c == early::k_escape) c += m_in.bits(early::k_escape_bits);
      // The window's position is the count of bytes output so far.
      m_positions.grow(m_window.position());
      const unsigned v = m_positions.decode(m_in);
      const std::uint32_t distance = early::distance(v, m_in.bits(early::k_low_position_bits));
      const auto length = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(early::copy_length(c), end - m_window.position()));
      m_window.copy(distance, length);
      if (m_in.overrun()) return false;
    }
    return !m_in.overrun();
  }

  BitReader m_in;
  Window m_window;
  AdaptiveCode<early::k_characters> m_characters;
  PositionCode m_positions;
};

}  // namespace

std::unique_ptr<Decoder> make_lh2_decoder(ByteSource& source, std::uint64_t length) {
  return std::unique_ptr<Decoder>(new Lh2Decoder(source, length));
}

}  // namespace lzhdecode
