#pragma once
// What the decoder fuzz targets share: the input is one member of a method
// family, the first byte picking the method among the family's, the next
// three the decompressed length (up to 1 MB: a few packed bytes may
// rightly claim that much), the rest the packed data. Any
// crash or sanitizer report is a fault, and so is a decoder that hands out
// more than the length or goes on after it said it was damaged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "lzhdecode/lzh_decoder.h"

namespace fuzz_lzh {

// `header` tells the formats that share a method id apart.
inline int decode_one(std::initializer_list<std::string_view> family, const std::uint8_t* data,
                      std::size_t size, const lzhdecode::MemberHeader& header = {}) {
  if (size < 4) return 0;
  const std::string_view method = family.begin()[data[0] % family.size()];
  const std::uint64_t length = (data[1] | data[2] << 8 | std::uint64_t{data[3]} << 16) & 0xFFFFF;
  lzhdecode::SpanByteSource source(std::span<const unsigned char>(data + 4, size - 4));
  auto decoder = lzhdecode::make_decoder(method, source, length, header);
  if (!decoder) std::abort();
  std::vector<unsigned char> out(4096 + data[0]);  // pieces of odd sizes too
  std::uint64_t total = 0;
  for (std::size_t got; (got = decoder->read(out.data(), out.size())) > 0;) total += got;
  if (total > length || total != decoder->produced()) std::abort();
  if (decoder->read(out.data(), out.size()) != 0) std::abort();
  return 0;
}

}  // namespace fuzz_lzh
