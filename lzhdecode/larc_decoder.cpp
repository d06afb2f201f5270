#include "lzhdecode/larc_decoder.h"

#include <algorithm>
#include <vector>

#include "lzhdecode/window_decoder.h"

namespace lzhdecode {
namespace {

struct RingShape {
  std::uint32_t size;   // the ring of the format
  std::uint32_t first;  // the ring position of the member's first byte
  unsigned max_match;
};

constexpr RingShape k_lzs{2048, 2048 - 17, 17};
constexpr RingShape k_lz5{4096, 4096 - 18, 18};

// -lzs-: after one refill a flag bit and a literal byte, or a copy's ring
// position and length.
constexpr unsigned k_lzs_position_bits = 11;
constexpr unsigned k_lzs_length_bits = 4;
static_assert(1 + std::max(8u, k_lzs_position_bits + k_lzs_length_bits) <=
              BitReader::k_refill_bits);
// -lz5-: after one refill a byte of flags when they ran out, then a literal
// byte or a copy's two bytes.
static_assert(8 + 2 * 8 <= BitReader::k_refill_bits);

// The LArc decoders share the translation of a ring position into a
// distance back from the current byte.
class LarcDecoder : public WindowDecoder {
 protected:
  LarcDecoder(const RingShape& shape, ByteSource& source, std::uint64_t length)
      : WindowDecoder(source, length, shape.size, shape.max_match), m_shape(shape) {}

  // The ring's contents before the first byte, from ring position 0 up.
  void set_initial_ring(const std::vector<unsigned char>& ring) {
    for (std::uint32_t back = 1; back <= m_shape.size; ++back) {
      m_window.set_before_start(back, ring[(m_shape.first - back) & (m_shape.size - 1)]);
    }
  }

  // Copies `length` bytes (cut at the member's end) from ring position `at`.
  void copy_from(std::uint32_t at, std::uint32_t length, std::uint64_t end) {
    const std::uint32_t mask = m_shape.size - 1;
    const std::uint32_t here =
        static_cast<std::uint32_t>(m_window.position() + m_shape.first) & mask;
    const std::uint32_t back = (here - at) & mask;
    length = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, end - m_window.position()));
    m_window.copy(back == 0 ? m_shape.size : back, length);
  }

  const RingShape& m_shape;
};

class LzsDecoder final : public LarcDecoder {
 public:
  LzsDecoder(ByteSource& source, std::uint64_t length) : LarcDecoder(k_lzs, source, length) {}

 private:
  bool decode_batch() override {
    const std::uint64_t limit = batch_end();
    const std::uint64_t end = member_end();
    while (m_window.position() < limit) {
      m_in.refill();
      if (m_in.take(1) == 1) {
        m_window.put(static_cast<unsigned char>(m_in.take(8)));
        continue;
      }
      const std::uint32_t at = m_in.take(k_lzs_position_bits);
      copy_from(at, m_in.take(k_lzs_length_bits) + 2, end);
    }
    return !m_in.overrun();
  }
};

std::vector<unsigned char> lz5_initial_ring() {
  std::vector<unsigned char> ring(k_lz5.size, 0);
  std::size_t at = 0;
  for (unsigned value = 0; value < 256; ++value) {
    std::fill_n(ring.begin() + static_cast<std::ptrdiff_t>(at), 13,
                static_cast<unsigned char>(value));
    at += 13;
  }
  for (unsigned value = 0; value < 256; ++value) ring[at++] = static_cast<unsigned char>(value);
  for (unsigned value = 0; value < 256; ++value)
    ring[at++] = static_cast<unsigned char>(255 - value);
  at += 128;  // zeros
  // Spaces up to the first byte's position; the 18 bytes from there, the
  // first to be written, start as zeros.
  std::fill(ring.begin() + static_cast<std::ptrdiff_t>(at), ring.begin() + k_lz5.first, ' ');
  return ring;
}

class Lz5Decoder final : public LarcDecoder {
 public:
  Lz5Decoder(ByteSource& source, std::uint64_t length) : LarcDecoder(k_lz5, source, length) {
    set_initial_ring(lz5_initial_ring());
  }

 private:
  bool decode_batch() override {
    const std::uint64_t limit = batch_end();
    const std::uint64_t end = member_end();
    while (m_window.position() < limit) {
      m_in.refill();
      if (m_flags_left == 0) {
        m_flags = m_in.take(8);
        m_flags_left = 8;
      }
      const bool literal = m_flags & 1;
      m_flags >>= 1;
      --m_flags_left;
      if (literal) {
        m_window.put(static_cast<unsigned char>(m_in.take(8)));
        continue;
      }
      const std::uint32_t low = m_in.take(8);
      const std::uint32_t high = m_in.take(8);
      copy_from(low | (high & 0xF0) << 4, (high & 0x0F) + 3, end);
    }
    return !m_in.overrun();
  }

  unsigned m_flags = 0;
  unsigned m_flags_left = 0;
};

}  // namespace

std::unique_ptr<Decoder> make_lzs_decoder(ByteSource& source, std::uint64_t length) {
  return std::unique_ptr<Decoder>(new LzsDecoder(source, length));
}

std::unique_ptr<Decoder> make_lz5_decoder(ByteSource& source, std::uint64_t length) {
  return std::unique_ptr<Decoder>(new Lz5Decoder(source, length));
}

}  // namespace lzhdecode
