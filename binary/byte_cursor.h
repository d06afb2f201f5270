#pragma once
// The fields of a binary record (an archive's member header, an ISH file
// header, a ray file's header) read in order through a cursor that cannot
// read past its span: a read that would pass the end gives none and leaves
// the cursor where it was. Lengths are checked as `count > size - at`, so
// no sum wraps.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace binary {

class ByteCursor {
 public:
  explicit ByteCursor(std::span<const unsigned char> bytes) : m_bytes(bytes) {}

  // A cursor over the same bytes at `offset`, for a record read by its
  // layout's offsets; at an offset past the end every read fails.
  ByteCursor at(std::size_t offset) const {
    ByteCursor moved(*this);
    moved.m_at = offset;
    return moved;
  }

  std::size_t position() const { return m_at; }
  std::size_t size() const { return m_bytes.size(); }
  // The bytes from the position to the end (none past the end).
  std::size_t remaining() const { return m_at < m_bytes.size() ? m_bytes.size() - m_at : 0; }

  std::optional<std::uint8_t> u8() {
    if (!has(1)) return std::nullopt;
    return m_bytes[m_at++];
  }
  std::optional<std::uint16_t> le16() {
    if (!has(2)) return std::nullopt;
    const auto value = static_cast<std::uint16_t>(m_bytes[m_at] | m_bytes[m_at + 1] << 8);
    m_at += 2;
    return value;
  }
  std::optional<std::uint32_t> le32() {
    if (!has(4)) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{m_bytes[m_at + i]} << (8 * i);
    m_at += 4;
    return value;
  }
  std::optional<std::uint16_t> be16() {
    if (!has(2)) return std::nullopt;
    const auto value = static_cast<std::uint16_t>(m_bytes[m_at] << 8 | m_bytes[m_at + 1]);
    m_at += 2;
    return value;
  }
  std::optional<std::uint32_t> be32() {
    if (!has(4)) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | m_bytes[m_at + i];
    m_at += 4;
    return value;
  }
  // The next `count` bytes.
  std::optional<std::span<const unsigned char>> bytes(std::size_t count) {
    if (!has(count)) return std::nullopt;
    const std::span<const unsigned char> taken = m_bytes.subspan(m_at, count);
    m_at += count;
    return taken;
  }
  // Moves past `count` bytes; false (and no move) when they are not there.
  bool skip(std::size_t count) {
    if (!has(count)) return false;
    m_at += count;
    return true;
  }

 private:
  bool has(std::size_t count) const {
    return m_at <= m_bytes.size() && count <= m_bytes.size() - m_at;
  }

  std::span<const unsigned char> m_bytes;
  std::size_t m_at = 0;
};

}  // namespace binary
