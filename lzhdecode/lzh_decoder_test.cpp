// The shared LZH decoder on its own: every method round-trips what the
// test encoder wrote, in pieces of any size; damaged and cut-short data
// stops it without a byte too many; the code tables refuse what cannot be
// a prefix code.

#include "lzhdecode/lzh_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzhdecode/crc16.h"
#include "lzhdecode/huffman_table.h"
#include "lzhdecode/testing/decoding.h"
#include "tests/support/lzh_encoder.h"

namespace {

using Bytes = std::vector<unsigned char>;

using lzhdecode::testing::crc_of;
using lzhdecode::testing::decode;

Bytes text(std::size_t size) { return lzhdecode::testing::word_text(size, 7); }

TEST(LzhDecoder, EveryMethodRoundTripsInPiecesOfAnySize) {
  Bytes data = text(200000);
  for (const auto method : lzh_encode::methods()) {
    const auto packed = lzh_encode::compress(method, data);
    ASSERT_TRUE(packed) << method;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
      const auto r = decode(method, *packed, data.size(), crc_of(data), {}, piece);
      EXPECT_TRUE(r.bytes == data) << method << " in pieces of " << piece;
      EXPECT_TRUE(r.verified) << method;
      EXPECT_FALSE(r.damaged) << method;
    }
  }
}

TEST(LzhDecoder, CutShortDataStopsWithTheBytesItHadAndNoCheckPasses) {
  const Bytes data = text(50000);
  for (const auto method : lzh_encode::methods()) {
    const auto packed = lzh_encode::compress(method, data);
    const Bytes half(packed->begin(), packed->begin() + static_cast<long>(packed->size() / 2));
    const auto r = decode(method, half, data.size(), crc_of(data));
    if (method == "-pm1-") {
      // Its stream goes on with 0 bits past the packed data: the member
      // comes out whole in length, made up, and fails its check.
      EXPECT_EQ(r.bytes.size(), data.size());
      EXPECT_FALSE(r.verified);
      continue;
    }
    EXPECT_TRUE(r.damaged) << method;
    EXPECT_FALSE(r.verified) << method;
    EXPECT_LT(r.bytes.size(), data.size()) << method;
    // What it gave is the start of the member (a few bytes more at most,
    // decoded from the last whole codes).
    const std::size_t same = std::min(r.bytes.size(), data.size() / 4);
    EXPECT_TRUE(
        std::equal(r.bytes.begin(), r.bytes.begin() + static_cast<long>(same), data.begin()))
        << method;
  }
}

TEST(LzhDecoder, NeverHandsOutMoreThanTheMembersLength) {
  const Bytes data = text(30000);
  for (const auto method : lzh_encode::methods()) {
    const auto packed = lzh_encode::compress(method, data);
    const auto r = decode(method, *packed, 1000, 0);
    EXPECT_EQ(r.bytes.size(), 1000u) << method;
    EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(), data.begin())) << method;
  }
}

TEST(LzhDecoder, UnknownMethodsHaveNoDecoder) {
  lzhdecode::SpanByteSource source({});
  for (const char* method : {"-lhd-", "-lh8-", "-pm9-", "-lh5", "", "-LH5-"}) {
    EXPECT_FALSE(lzhdecode::is_known_method(method)) << method;
    EXPECT_FALSE(lzhdecode::make_decoder(method, source, 10)) << method;
  }
}

// Hand-made static-Huffman blocks whose tables cannot be decoded: each is
// refused as damaged, with nothing handed out.
TEST(LzhDecoder, StaticHuffmanTablesThatCannotBeACodeAreDamage) {
  struct Case {
    const char* what;
    Bytes packed;
  };
  // Bits MSB first: 16 bits of symbol count, then the length-code table.
  const std::vector<Case> cases = {
      // Length-code table count 20 > 19 symbols.
      {"too many length codes", {0x00, 0x10, 0xA0, 0x00, 0x00, 0x00}},
      // Count 3, lengths 1, 1, 1: over-full.
      {"over-full length codes", {0x00, 0x10, 0x19, 0x24, 0x00, 0x00, 0x00}},
      // Single length code 25 (of 19).
      {"single symbol out of range", {0x00, 0x10, 0x06, 0x40, 0x00, 0x00}},
      // Nothing at all.
      {"no data", {}},
  };
  for (const auto& c : cases) {
    const auto r = decode("-lh5-", c.packed, 100, 0);
    EXPECT_TRUE(r.damaged) << c.what;
    EXPECT_TRUE(r.bytes.empty()) << c.what;
  }
}

TEST(HuffmanTable, DecodesCanonicalCodesAndRefusesOverFullOnes) {
  using lzhdecode::HuffmanTable;
  // Lengths 2, 1, 3, 3: codes 10, 0, 110, 111.
  const std::uint8_t lengths[] = {2, 1, 3, 3};
  HuffmanTable table(2);  // codes longer than the look-up take the second step
  ASSERT_TRUE(table.build(lengths));
  const Bytes bits = {0b10011011, 0b10000000, 0, 0, 0, 0, 0, 0, 0, 0};
  lzhdecode::SpanByteSource source(bits);
  lzhdecode::BitReader in(source);
  std::vector<std::uint32_t> got;
  for (int i = 0; i < 5; ++i) {
    in.refill();
    got.push_back(table.decode(in));
  }
  EXPECT_EQ(got, (std::vector<std::uint32_t>{0, 1, 2, 3, 1}));

  const std::uint8_t over_full[] = {1, 1, 1};
  EXPECT_FALSE(table.build(over_full));
  const std::uint8_t none[] = {0, 0};
  EXPECT_FALSE(table.build(none));
  const std::uint8_t too_long[] = {17, 1};
  EXPECT_FALSE(table.build(too_long));
  // An incomplete code: the bits of no code decode to k_invalid.
  const std::uint8_t incomplete[] = {1};
  ASSERT_TRUE(table.build(incomplete));
  const Bytes ones = {0xFF, 0, 0, 0, 0, 0, 0, 0};
  lzhdecode::SpanByteSource source2(ones);
  lzhdecode::BitReader in2(source2);
  in2.refill();
  EXPECT_EQ(table.decode(in2), HuffmanTable::k_invalid);
}

TEST(Crc16, IsTheArchivesCrc) {
  const std::string check = "123456789";
  EXPECT_EQ(lzhdecode::crc16_update(0, reinterpret_cast<const unsigned char*>(check.data()),
                                    check.size()),
            0xBB3D);
  // In pieces, across the eight-byte steps.
  const Bytes data = text(1000);
  std::uint16_t crc = 0;
  for (std::size_t at = 0; at < data.size(); at += 13) {
    crc =
        lzhdecode::crc16_update(crc, data.data() + at, std::min<std::size_t>(13, data.size() - at));
  }
  EXPECT_EQ(crc, crc_of(data));
}

}  // namespace
