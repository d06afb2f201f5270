#pragma once
// One member's packed data decompressed by the LZH library's decoder for
// its method. The library counts the bytes it hands out and keeps their
// CRC-16; verified() compares both with the member's header, so each
// member's CRC is computed once, by the library, over everything it
// decompressed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lzh/lzh_members.h"

namespace lha {

class MemberDecoder {
 public:
  // A decoder for `method` over `size` packed bytes at `offset` of `bytes`,
  // which decompress to `length` bytes; null when the method is unknown to
  // the library or memory runs out.
  static std::unique_ptr<MemberDecoder> open(lzh::ArchiveBytes& bytes, const std::string& method,
                                             std::uint64_t offset, std::uint64_t size,
                                             std::uint64_t length);
  ~MemberDecoder();
  MemberDecoder(const MemberDecoder&) = delete;
  MemberDecoder& operator=(const MemberDecoder&) = delete;

  // Up to `size` decompressed bytes; 0 at the end of the member's data or
  // when the packed data cannot be read or decoded any further.
  std::size_t read(unsigned char* into, std::size_t size);
  // True once all `length` bytes were decompressed and their CRC is `crc`.
  bool verified(std::uint16_t crc) const;
  // How many bytes the library has decompressed so far.
  std::uint64_t decompressed() const;

 private:
  struct Source;
  MemberDecoder(std::unique_ptr<Source> source, std::uint64_t length);
  std::unique_ptr<Source> m_source;
  void* m_decoder = nullptr;
  std::uint64_t m_length = 0;
};

}  // namespace lha
