#pragma once
// One member's packed data decompressed by the shared LZH decoder for its
// method. The decoder counts the bytes it hands out and keeps their CRC-16;
// verified() compares both with the member's header, so each member's CRC
// is computed once, over everything that was decompressed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lzh/lzh_members.h"
#include "lzhdecode/lzh_decoder.h"

namespace lha {

class MemberDecoder {
 public:
  // A decoder for `method` over `size` packed bytes at `offset` of `bytes`,
  // which decompress to `length` bytes; null when the method is unknown to
  // the decoder or memory runs out. `header` tells the formats that share
  // a method id apart.
  static std::unique_ptr<MemberDecoder> open(lzh::ArchiveBytes& bytes, const std::string& method,
                                             std::uint64_t offset, std::uint64_t size,
                                             std::uint64_t length,
                                             const lzhdecode::MemberHeader& header = {});
  ~MemberDecoder();
  MemberDecoder(const MemberDecoder&) = delete;
  MemberDecoder& operator=(const MemberDecoder&) = delete;

  // Up to `size` decompressed bytes; 0 at the end of the member's data or
  // when the packed data cannot be read or decoded any further.
  std::size_t read(unsigned char* into, std::size_t size) { return m_decoder->read(into, size); }
  // True once all `length` bytes were decompressed and their CRC is `crc`.
  bool verified(std::uint16_t crc) const { return m_decoder->verified(crc); }
  // How many bytes have been decompressed so far.
  std::uint64_t decompressed() const { return m_decoder->produced(); }

 private:
  class Source;
  explicit MemberDecoder(std::unique_ptr<Source> source);
  std::unique_ptr<Source> m_source;
  std::unique_ptr<lzhdecode::Decoder> m_decoder;
};

}  // namespace lha
