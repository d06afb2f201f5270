#include "lzhdecode/bit_reader.h"

#include <algorithm>

namespace lzhdecode {
namespace {

constexpr std::size_t k_buffer_size = 64 * 1024;

}  // namespace

std::size_t SpanByteSource::read(unsigned char* into, std::size_t size) {
  const std::size_t n = std::min(size, m_bytes.size());
  if (n > 0) std::memcpy(into, m_bytes.data(), n);
  m_bytes = m_bytes.subspan(n);
  return n;
}

BitReader::BitReader(ByteSource& source) : m_source(source), m_buffer(k_buffer_size) {
  m_next = m_end = m_buffer.data();
}

void BitReader::refill_slowly() {
  // The bits past m_count may hold the start of *m_next: clear them, since
  // bytes are now added one at a time.
  m_bits = m_count == 0 ? 0 : m_bits & (~std::uint64_t{0} << (64 - m_count));
  while (m_count <= 56) {
    if (m_next == m_end && !m_source_ended) {
      // Keep nothing: every byte before m_next is in m_bits already.
      const std::size_t got = m_source.read(m_buffer.data(), m_buffer.size());
      m_next = m_buffer.data();
      m_end = m_next + got;
      if (got == 0) m_source_ended = true;
    }
    if (m_next == m_end) {
      // Past the end: zero bits, counted so that a decoder can tell.
      m_padding_bits += 8;
      m_count += 8;
      continue;
    }
    m_bits |= std::uint64_t{*m_next++} << (56 - m_count);
    m_count += 8;
  }
  // Once the padding could never be told from data that was consumed,
  // stop it from growing without end.
  m_padding_bits = std::min(m_padding_bits, 1024u);
}

}  // namespace lzhdecode
