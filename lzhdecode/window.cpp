#include "lzhdecode/window.h"

namespace lzhdecode {
namespace {

constexpr std::uint32_t k_min_ring = 64 * 1024;

std::uint32_t ring_size(std::uint32_t window, unsigned max_match) {
  std::uint32_t size = k_min_ring;
  while (size < 2 * window || size < 4 * max_match) size *= 2;
  return size;
}

}  // namespace

Window::Window(std::uint32_t window, unsigned max_match, unsigned char fill)
    : m_ring(ring_size(window, max_match), fill),
      m_window(window),
      m_size(static_cast<std::uint32_t>(m_ring.size())),
      m_mask(m_size - 1),
      m_batch(m_size / 2) {}

std::size_t Window::take(unsigned char* into, std::size_t size) {
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, pending()));
  const std::uint32_t from = static_cast<std::uint32_t>(m_taken) & m_mask;
  const std::size_t first = std::min<std::size_t>(n, m_size - from);
  std::memcpy(into, m_ring.data() + from, first);
  if (n > first) std::memcpy(into + first, m_ring.data(), n - first);
  m_taken += n;
  return n;
}

}  // namespace lzhdecode
