#pragma once
// Where a decoder takes a member's packed bytes from: read in order, once.

#include <cstddef>
#include <span>

namespace lzhdecode {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `into`; 0 once the packed data ends (or cannot
  // be read any further). Never throws.
  virtual std::size_t read(unsigned char* into, std::size_t size) = 0;
};

// Packed bytes held in memory (tests, fuzzing).
class SpanByteSource final : public ByteSource {
 public:
  explicit SpanByteSource(std::span<const unsigned char> bytes) : m_bytes(bytes) {}
  std::size_t read(unsigned char* into, std::size_t size) override;

 private:
  std::span<const unsigned char> m_bytes;
};

}  // namespace lzhdecode
