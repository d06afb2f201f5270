#pragma once
// An LZH compressor for tests and benchmarks: every method that the shared
// decoder reads, written from the same format descriptions, so that
// archives of every method can be made on the spot and held against
// another decoder. It aims at being right, then at being quick enough for
// benchmark inputs of tens of megabytes; it does not aim at the best
// compression.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lzh_encode {

// The packed data of `data` for `method` ("-lh5-" and so on); none for a
// method it cannot write.
std::optional<std::vector<unsigned char>> compress(std::string_view method,
                                                   std::span<const unsigned char> data);

// One LZSS step: a literal byte, or a copy of `length` bytes from
// `distance` bytes back.
struct Token {
  std::uint32_t length;  // 0 for a literal
  std::uint32_t distance;
  unsigned char literal;
};

// `tokens` as packed data of the LZSS `method`, as they are (copies that
// reach before the member's start included); none for a stored or unknown
// method. For tests of the window's initial contents.
std::optional<std::vector<unsigned char>> encode_tokens(std::string_view method,
                                                        std::span<const Token> tokens);

// Every method compress() writes.
std::vector<std::string_view> methods();

}  // namespace lzh_encode
