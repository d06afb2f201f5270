// PMarc's methods on their own: streams written bit by bit here for what
// the test encoder never writes (codes longer than 16 bits, the damage the
// formats define), and every -pm1- selector through the test encoder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzhdecode/crc16.h"
#include "lzhdecode/huffman_table.h"
#include "lzhdecode/lzh_decoder.h"
#include "lzhdecode/testing/decoding.h"
#include "tests/support/pmarc_encoder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A stream from its bits written as '0' and '1' (anything else is
// ignored, to keep the fields apart), zero bits to the last byte.
Bytes bits(const std::string& text) {
  Bytes out;
  unsigned n = 0;
  for (const char c : text) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() = static_cast<unsigned char>(out.back() | 0x80 >> (n % 8));
    ++n;
  }
  return out;
}

using lzhdecode::testing::decode;
using Result = lzhdecode::testing::Decoded;

// Each stream is damage as the formats define it: the decoder stops and
// says so. (Bytes decoded before the fault may come out; lha writes
// nothing of a damaged member, see lha/pmarc_samples_test.cpp.)
TEST(PmarcDecoder, DamagedStreamsAreRefused) {
  struct Case {
    const char* what;
    const char* method;
    std::string stream;
  };
  // -pm2-: the first bit, then N (5 bits), m (3), [w (3), N entries of w].
  const std::string five_empty_offsets = "000 000 000 000 000";
  const std::vector<Case> cases = {
      {"main symbol 29", "-pm2-", "1 11110 000 " + five_empty_offsets},
      {"main symbol 30", "-pm2-", "1 11111 000 " + five_empty_offsets},
      {"main table of no symbols", "-pm2-", "1 00000 000"},
      {"main entries of 0 bits: an empty code", "-pm2-", "1 00101 001 000"},
      {"main entries all 0: an empty code", "-pm2-", "1 00101 001 010 00 00 00 00 00"},
      {"over-full main code (1, 1, 1)", "-pm2-", "1 00011 001 001 1 1 1"},
      {"main bits of no code (codes 0, 10; then 11)", "-pm2-", "1 00010 001 010 01 10 11"},
      {"main bits of no code past 16 bits (codes 0 and 20 bits; then 1111)", "-pm2-",
       "1 00010 001 101 00001 10100 1111 1111"},
      {"over-full offset code (1, 1, 1)", "-pm2-", "1 01010 000 001 001 001 000 000"},
      {"offset bits of no code (codes 0, 10; then 11)", "-pm2-",
       "1 01010 000 001 010 000 000 000 11"},
      {"a copy with an empty offset table", "-pm2-", "1 01010 000 " + five_empty_offsets},
      {"the packed data runs out", "-pm2-", "1 00001 000 000"},
      // -pm1-: the selector (5 bits), then commands.
      {"a copy before any byte", "-pm1-", "00000 0 0 000000"},
      {"a copy reaching one byte before the first", "-pm1-", "00000 1 00 0000 0000  0 000001"},
  };
  for (const auto& c : cases) {
    const Result r = decode(c.method, bits(c.stream), 100);
    EXPECT_TRUE(r.damaged) << c.what;
    EXPECT_FALSE(r.verified) << c.what;
  }
}

// Codes of a -pm2- main table may be longer than 16 bits: lengths 1 to 17
// for symbols 0 to 16 and 17 for symbol 17, a complete code (symbol s < 17
// is s 1 bits and a 0, symbol 17 is 17 1 bits).
TEST(PmarcDecoder, Pm2MainCodesLongerThanSixteenBits) {
  std::string table = "1 10010 001 101";  // N = 18, m = 1, w = 5
  for (unsigned s = 0; s < 18; ++s) {
    const unsigned v = s < 17 ? s + 1 : 17;
    for (unsigned b = 5; b-- > 0;) table += (v >> b & 1) ? '1' : '0';
  }
  table += " 001 000 000 000 000";  // offsets: class 0 alone
  const std::string ones16(16, '1');
  std::string stream = table;
  stream += " 10 000";                  // symbol 1, place 8: '('
  stream += " 1111111 0 000000";        // symbol 7, place 192: 0x80
  stream += " 1" + ones16 + " 000001";  // symbol 17: 11 bytes from 2 back
  stream += " " + ones16 + "0 000000";  // symbol 16: 10 bytes from 1 back
  Bytes want = {'(', 0x80};
  for (int i = 0; i < 11; ++i) want.push_back(want[want.size() - 2]);
  for (int i = 0; i < 10; ++i) want.push_back(want.back());
  const Result r = decode("-pm2-", bits(stream), want.size(),
                          lzhdecode::crc16_update(0, want.data(), want.size()));
  EXPECT_EQ(r.bytes, want);
  EXPECT_TRUE(r.verified);
}

// Every selector on bytes that it can code (made up by the test encoder),
// and a selector refused where it cannot.
TEST(PmarcDecoder, EveryPm1SelectorRoundTrips) {
  for (unsigned h = 0; h < 32; ++h) {
    const Bytes data = pmarc_encode::bytes_for_selector(h, 20000, h);
    const auto packed = pmarc_encode::compress_pm1(data, h);
    ASSERT_TRUE(packed) << "selector " << h;
    EXPECT_EQ((*packed)[0] >> 3, h);
    const Result r =
        decode("-pm1-", *packed, data.size(), lzhdecode::crc16_update(0, data.data(), data.size()));
    EXPECT_TRUE(r.verified) << "selector " << h;
    EXPECT_FALSE(r.damaged) << "selector " << h;
  }
  const Bytes wide = pmarc_encode::bytes_for_selector(0, 5000, 1);
  EXPECT_FALSE(pmarc_encode::compress_pm1(wide, 31));
  EXPECT_FALSE(pmarc_encode::compress_pm1(wide, 17)) << "17 has no code for places below 32";
}

TEST(HuffmanTable, CodesOfAnyLengthAreReadBitByBitPastSixteen) {
  using lzhdecode::HuffmanTable;
  HuffmanTable table(4);
  // Lengths 1, 20, 20 and 2: codes 0, 10, 110...0 (20 bits), 110...01.
  const std::uint8_t lengths[] = {1, 20, 20, 2};
  ASSERT_TRUE(table.build_any_length(lengths));
  const Bytes stream = bits("0 10 1100 0000 0000 0000 0000 1100 0000 0000 0000 0001 10 111");
  lzhdecode::SpanByteSource source(stream);
  lzhdecode::BitReader in(source);
  std::vector<std::uint32_t> got;
  for (int i = 0; i < 6; ++i) {
    in.refill();
    std::uint32_t s = table.decode(in);
    if (s == HuffmanTable::k_long) s = table.decode_long(in);
    got.push_back(s);
  }
  EXPECT_EQ(got, (std::vector<std::uint32_t>{0, 3, 1, 2, 3, HuffmanTable::k_invalid}));

  const std::uint8_t over_full[] = {1, 1, 20};
  EXPECT_FALSE(table.build_any_length(over_full));
  const std::uint8_t longest[] = {1, 255};
  EXPECT_TRUE(table.build_any_length(longest));
}

}  // namespace
