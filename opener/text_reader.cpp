#include "opener/text_reader.h"

#include <algorithm>
#include <cstring>

namespace vexlo {

namespace {

constexpr std::size_t k_block = 1 << 16;
constexpr char k_ctrl_z = 0x1A;

// Drops every CR from [data, data + size) in place; returns the new size.
std::size_t drop_carriage_returns(char* data, std::size_t size) {
  char* cr = static_cast<char*>(std::memchr(data, '\r', size));
  if (!cr) return size;
  char* out = cr;
  const char* in = cr + 1;
  const char* const end = data + size;
  while (in < end) {
    const char* next = static_cast<const char*>(std::memchr(in, '\r', static_cast<std::size_t>(end - in)));
    const char* stop = next ? next : end;
    std::memmove(out, in, static_cast<std::size_t>(stop - in));
    out += stop - in;
    in = stop + (next ? 1 : 0);
  }
  return static_cast<std::size_t>(out - data);
}

}  // namespace

TextReader::TextReader(ByteSource& source) : m_source(&source), m_buffer(k_block + TextReader::k_max_piece) {}

TextReader::TextReader(std::string_view text) : m_memory(text), m_buffer(k_block + TextReader::k_max_piece) {}

std::size_t TextReader::take(char* into, std::size_t size) {
  if (m_source) return m_source->read(into, size);
  const std::size_t count = std::min(size, m_memory.size());
  std::memcpy(into, m_memory.data(), count);
  m_memory.remove_prefix(count);
  return count;
}

// Moves the unread rest to the front and appends one more cleaned block.
void TextReader::fill() {
  const std::size_t rest = m_end - m_begin;
  std::memmove(m_buffer.data(), m_buffer.data() + m_begin, rest);
  m_begin = 0;
  m_end = rest;
  while (!m_at_end && m_end - m_begin < k_max_piece) {
    const std::size_t room = m_buffer.size() - m_end;
    std::size_t got = take(m_buffer.data() + m_end, room);
    if (got == 0) {
      m_at_end = true;
      break;
    }
    char* block = m_buffer.data() + m_end;
    if (const void* stop = std::memchr(block, k_ctrl_z, got)) {
      got = static_cast<std::size_t>(static_cast<const char*>(stop) - block);
      m_at_end = true;
    }
    m_end += drop_carriage_returns(block, got);
  }
}

bool TextReader::next(std::string_view& piece) {
  std::size_t available = m_end - m_begin;
  const char* start = m_buffer.data() + m_begin;
  const void* lf = std::memchr(start, '\n', std::min(available, k_max_piece));
  if (!lf && available < k_max_piece && !m_at_end) {
    fill();
    available = m_end - m_begin;
    start = m_buffer.data() + m_begin;
    lf = std::memchr(start, '\n', std::min(available, k_max_piece));
  }
  if (available == 0) return false;
  const std::size_t length =
      lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1 : std::min(available, k_max_piece);
  piece = std::string_view(start, length);
  m_begin += length;
  return true;
}

}  // namespace vexlo
