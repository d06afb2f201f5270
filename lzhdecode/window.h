#pragma once
// The sliding window of the LZSS methods: a ring of a power-of-two size at
// least twice the method's window, so that one batch of up to half the
// ring can be decoded before any of it is handed out. Positions are counted
// from the member's start; the bytes "before" the start are the method's
// initial window contents.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lzhdecode {

class Window {
 public:
  // A ring for a window of `window` bytes (a power of two) whose matches
  // are at most `max_match` bytes long, every byte set to `fill`.
  Window(std::uint32_t window, unsigned max_match, unsigned char fill);

  std::uint32_t window() const { return m_window; }
  // The largest batch decode_limit() allows.
  std::uint32_t batch() const { return m_batch; }
  unsigned char* ring() { return m_ring.data(); }
  std::uint32_t mask() const { return m_mask; }
  // The byte `back` (1..window) positions before the member's start.
  void set_before_start(std::uint32_t back, unsigned char byte) {
    m_ring[(m_size - back) & m_mask] = byte;
  }

  // Appends one byte.
  void put(unsigned char byte) { m_ring[m_pos++ & m_mask] = byte; }
  // Appends `length` bytes copied from `distance` bytes back (1..window);
  // the copy may overlap itself, repeating the last `distance` bytes.
  void copy(std::uint32_t distance, std::uint32_t length) {
    const std::uint32_t to = static_cast<std::uint32_t>(m_pos) & m_mask;
    const std::uint32_t from = (to - distance) & m_mask;
    unsigned char* ring = m_ring.data();
    m_pos += length;
    if (to + length <= m_size && from + length <= m_size) {
      if (distance >= length) {
        std::memcpy(ring + to, ring + from, length);
        return;
      }
      if (distance >= 8) {
        // Forward in steps of at most `distance`, each a plain copy.
        std::uint32_t done = 0;
        while (done < length) {
          const std::uint32_t n = std::min(distance, length - done);
          std::memcpy(ring + to + done, ring + from + done, n);
          done += n;
        }
        return;
      }
      for (std::uint32_t i = 0; i < length; ++i) ring[to + i] = ring[from + i];
      return;
    }
    for (std::uint32_t i = 0; i < length; ++i) ring[(to + i) & m_mask] = ring[(from + i) & m_mask];
  }

  // Bytes decoded so far, and those handed out.
  std::uint64_t position() const { return m_pos; }
  std::uint64_t pending() const { return m_pos - m_taken; }
  // Copies up to `size` decoded bytes not yet handed out into `into`.
  std::size_t take(unsigned char* into, std::size_t size);

 private:
  std::vector<unsigned char> m_ring;
  std::uint32_t m_window;
  std::uint32_t m_size;
  std::uint32_t m_mask;
  std::uint32_t m_batch;
  std::uint64_t m_pos = 0;
  std::uint64_t m_taken = 0;
};

}  // namespace lzhdecode
