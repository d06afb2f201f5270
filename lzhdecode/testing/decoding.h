#pragma once
// The decoder's tests: packed data decoded whole, read after read, with
// what the decoder said of it; and the word text they pack.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lzhdecode/crc16.h"
#include "lzhdecode/lzh_decoder.h"
#include "tests/support/random.h"

namespace lzhdecode::testing {

using Bytes = std::vector<unsigned char>;

struct Decoded {
  Bytes bytes;
  bool damaged = false;
  bool verified = false;  // against the check word given
};

// `packed` decoded by `method` as a member of `length` bytes, in reads of
// `piece` bytes. A method without a decoder, or a count of bytes produced
// that is not what the reads gave, fails the test.
inline Decoded decode(std::string_view method, const Bytes& packed, std::uint64_t length,
                      std::uint16_t crc = 0, const MemberHeader& header = {},
                      std::size_t piece = 4096) {
  SpanByteSource source(packed);
  auto decoder = make_decoder(method, source, length, header);
  Decoded d;
  if (!decoder) {
    ADD_FAILURE() << "no decoder of " << method;
    return d;
  }
  Bytes buffer(piece);
  for (std::size_t n; (n = decoder->read(buffer.data(), buffer.size())) > 0;) {
    d.bytes.insert(d.bytes.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
  }
  EXPECT_EQ(decoder->produced(), d.bytes.size()) << method;
  d.damaged = decoder->damaged();
  d.verified = decoder->verified(crc);
  return d;
}

inline std::uint16_t crc_of(const Bytes& b) { return crc16_update(0, b.data(), b.size()); }

// Words and line ends drawn from `seed`, a stray byte among them now and
// then: text that packs with copies of every kind.
inline Bytes word_text(std::size_t size, std::uint64_t seed) {
  static const char* const words[] = {"window ", "block ", "the ", "a ", "\r\n", "member "};
  Bytes out;
  test_support::Random random(seed);
  while (out.size() < size) {
    const std::string w = words[random.below(6)];
    out.insert(out.end(), w.begin(), w.end());
    if (random.below(97) == 0) out.push_back(random.byte());
  }
  out.resize(size);
  return out;
}

}  // namespace lzhdecode::testing
