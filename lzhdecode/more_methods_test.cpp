// -lh2-, -lh3- and LHARK's -lh7-: round trips of what the test encoders
// (written from the format description, not from the decoder) made, with
// the paths real samples do not reach (rebuilds of -lh2-'s codes, fixed and
// single-symbol position codes of -lh3-, several blocks, the longest
// copies and farthest offsets), and the streams the description calls
// corrupt, each refused as damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lzhdecode/lzh_decoder.h"
#include "lzhdecode/testing/decoding.h"
#include "tests/support/lzh_encoder_parts.h"
#include "tests/support/lzh_more_encoders.h"
#include "tests/support/random.h"

namespace {

using Bytes = std::vector<unsigned char>;
using lzh_encode::Token;
using lzh_encode::parts::BitWriter;
using lzhdecode::testing::word_text;

constexpr lzhdecode::MemberHeader k_lhark_header{1, 0x20};

// Letters of a small alphabet at random: mostly short copies, tens of
// thousands of them.
Bytes letters(std::size_t size) {
  Bytes out;
  test_support::Random random(11);
  while (out.size() < size) out.push_back(static_cast<unsigned char>('a' + random.below(8)));
  return out;
}

// Noise, then a long run, then the noise's start again from `far` bytes
// back: the longest copies and the farthest offsets.
Bytes far_repeats(std::size_t far) {
  Bytes out;
  test_support::Random random(99);
  for (std::size_t i = 0; i < far; ++i) out.push_back(random.byte());
  out.insert(out.end(), 3000, 'x');
  const Bytes head(out.begin(), out.begin() + 4000);
  out.insert(out.end(), head.begin(), head.end());
  return out;
}

using lzhdecode::testing::crc_of;
using lzhdecode::testing::decode;

struct Encoder {
  const char* what;
  std::string_view method;
  lzhdecode::MemberHeader header;
  std::function<std::vector<Token>(const Bytes&)> parse;
  std::function<Bytes(const std::vector<Token>&)> encode;
  std::uint32_t window;
  std::uint32_t max_match;
};

const std::vector<Encoder>& encoders() {
  static const std::vector<Encoder> all = {
      {"-lh2-", "-lh2-", {}, lzh_encode::parse_lh2, lzh_encode::encode_lh2, 8192, 287},
      {"-lh3-, one block", "-lh3-", {}, lzh_encode::parse_lh2,
       [](const auto& t) { return lzh_encode::encode_lh3(t); }, 8192, 287},
      {"-lh3-, blocks of 999", "-lh3-", {}, lzh_encode::parse_lh2,
       [](const auto& t) { return lzh_encode::encode_lh3(t, 999); }, 8192, 287},
      {"LHARK, one block", "-lh7-", k_lhark_header, lzh_encode::parse_lhark,
       [](const auto& t) { return lzh_encode::encode_lhark(t); }, 65536, 514},
      {"LHARK, blocks of 777", "-lh7-", k_lhark_header, lzh_encode::parse_lhark,
       [](const auto& t) { return lzh_encode::encode_lhark(t, 777); }, 65536, 514},
  };
  return all;
}

TEST(MoreMethods, EncodedDataRoundTripsWithLongCopiesFarOffsetsAndRebuilds) {
  for (const Encoder& e : encoders()) {
    // More than 32768 symbols and copies take -lh2-'s codes past their
    // rebuilds.
    for (const Bytes& data : {letters(300000), word_text(100000, 7), far_repeats(e.window - 3020),
                              Bytes{'a'}, Bytes{}}) {
      const auto tokens = e.parse(data);
      std::uint32_t longest = 0;
      std::uint32_t farthest = 0;
      for (const Token& t : tokens) {
        longest = std::max(longest, t.length);
        farthest = std::max(farthest, t.distance);
      }
      if (data.size() > 200000) {
        EXPECT_GT(tokens.size(), 32768u) << e.what;
        EXPECT_GT(std::count_if(tokens.begin(), tokens.end(), [](auto t) { return t.length; }),
                  32768)
            << e.what;
      } else if (data.size() > 1000 && data.size() < 70000) {
        EXPECT_EQ(longest, e.max_match) << e.what;
        EXPECT_GT(farthest, e.window - 100) << e.what;
      }
      const Bytes packed = e.encode(tokens);
      const auto d = decode(e.method, packed, data.size(), crc_of(data), e.header);
      EXPECT_TRUE(d.bytes == data) << e.what << ", " << data.size() << " bytes";
      EXPECT_TRUE(d.verified) << e.what;
      EXPECT_FALSE(d.damaged) << e.what;
    }
  }
}

// Copies from before the first byte read the window's initial spaces.
TEST(MoreMethods, CopiesBeforeTheStartReadSpaces) {
  const std::vector<Token> tokens = {{0, 0, 'A'}, {20, 100, 0}, {0, 0, 'B'}, {5, 3, 0}};
  Bytes want = {'A'};
  want.insert(want.end(), 20, ' ');
  want.push_back('B');
  want.insert(want.end(), {' ', ' ', 'B', ' ', ' '});
  for (const Encoder& e : encoders()) {
    const auto d = decode(e.method, e.encode(tokens), want.size(), crc_of(want), e.header);
    EXPECT_TRUE(d.bytes == want) << e.what;
    EXPECT_TRUE(d.verified) << e.what;
  }
}

// The same bytes as the standard -lh7- and as LHARK's: only the header
// tells which.
TEST(MoreMethods, OnlyLevelOneWithOsIdSpaceIsLharks) {
  using lzhdecode::is_lhark_lh7;
  EXPECT_TRUE(is_lhark_lh7("-lh7-", {1, 0x20}));
  EXPECT_FALSE(is_lhark_lh7("-lh7-", {0, 0x20}));
  EXPECT_FALSE(is_lhark_lh7("-lh7-", {2, 0x20}));
  EXPECT_FALSE(is_lhark_lh7("-lh7-", {1, 'M'}));
  EXPECT_FALSE(is_lhark_lh7("-lh5-", {1, 0x20}));
  const Bytes data = word_text(30000, 3);
  const auto lhark = lzh_encode::encode_lhark(lzh_encode::parse_lhark(data));
  EXPECT_TRUE(decode("-lh7-", lhark, data.size(), crc_of(data), k_lhark_header).verified);
  EXPECT_FALSE(decode("-lh7-", lhark, data.size(), crc_of(data), {1, 'M'}).verified);
}

// Bits, most significant first, as a stream; zero bytes follow, so that
// what is refused is the fields, not the stream's end.
struct Bits {
  std::vector<std::pair<std::uint32_t, unsigned>> fields;  // value, width
  Bytes bytes() const {
    BitWriter out;
    for (const auto& [value, width] : fields) out.put(value, width);
    for (int i = 0; i < 8; ++i) out.put(0, 32);
    return out.finish();
  }
};

struct CorruptCase {
  const char* what;
  std::string_view method;
  Bytes packed;
};

// LHARK block starts: a count, the pre-code, the main code, the offset code.
Bits lhark_block(std::vector<std::pair<std::uint32_t, unsigned>> tables) {
  Bits b;
  b.fields.push_back({16, 16});  // 16 commands
  b.fields.insert(b.fields.end(), tables.begin(), tables.end());
  return b;
}

// A whole stream cut in half.
Bytes half(const Bytes& packed) { return Bytes(packed.begin(), packed.begin() + packed.size() / 2); }

TEST(MoreMethods, CorruptStreamsAreDamage) {
  const Bytes data = word_text(20000, 5);
  const auto tokens = lzh_encode::parse_lh2(data);
  const std::vector<CorruptCase> cases = {
      // LHARK's -lh7-.
      {"LHARK: command count 0", "-lh7-", Bits{{{0, 16}, {0, 5}, {0, 5}, {0, 9}, {65, 9}, {0, 6}, {0, 6}}}.bytes()},
      {"LHARK: main count 290", "-lh7-", lhark_block({{0, 5}, {3, 5}, {290, 9}}).bytes()},
      {"LHARK: zero run past the main count", "-lh7-",
       lhark_block({{0, 5}, {2, 5}, {10, 9}, {0, 9}, {0, 6}, {0, 6}}).bytes()},
      {"LHARK: single main symbol 289", "-lh7-",
       lhark_block({{0, 5}, {0, 5}, {0, 9}, {289, 9}, {0, 6}, {0, 6}}).bytes()},
      {"LHARK: offset symbol 40", "-lh7-",
       lhark_block({{0, 5}, {0, 5}, {0, 9}, {256, 9}, {0, 6}, {40, 6}}).bytes()},
      {"LHARK: pre-code symbol 19", "-lh7-", lhark_block({{0, 5}, {19, 5}, {5, 9}}).bytes()},
      {"LHARK: offset length 17", "-lh7-",
       lhark_block({{0, 5}, {0, 5}, {0, 9}, {256, 9}, {2, 6}, {7, 3}, {0x3FF, 10}, {0, 1}, {1, 3}})
           .bytes()},
      {"LHARK: over-subscribed pre-code", "-lh7-",
       lhark_block({{3, 5}, {1, 3}, {1, 3}, {1, 3}, {0, 2}}).bytes()},
      {"LHARK: a path to no offset symbol", "-lh7-",
       lhark_block({{0, 5}, {0, 5}, {0, 9}, {256, 9}, {1, 6}, {1, 3}, {1, 1}}).bytes()},
      {"LHARK: cut short", "-lh7-", half(lzh_encode::encode_lhark(lzh_encode::parse_lhark(data)))},
      // -lh2-: only data that ends too soon.
      {"-lh2-: cut short", "-lh2-", half(lzh_encode::encode_lh2(tokens))},
      {"-lh2-: no data", "-lh2-", {}},
      // -lh3-.
      {"-lh3-: symbol count 0", "-lh3-",
       Bits{{{0, 16}, {16, 5}, {16, 5}, {16, 5}, {65, 9}, {0, 1}}}.bytes()},
      {"-lh3-: single character 300", "-lh3-",
       Bits{{{16, 16}, {16, 5}, {16, 5}, {16, 5}, {300, 9}, {0, 1}}}.bytes()},
      {"-lh3-: incomplete character code", "-lh3-",
       Bits{{{16, 16}, {16, 5}, {0, 32}, {0, 32}, {0, 32}, {0, 32}, {0, 32}, {0, 32}, {0, 32},
             {0, 32}, {0, 29}, {0, 1}}}
           .bytes()},
      {"-lh3-: over-subscribed character code", "-lh3-",
       Bits{{{16, 16}, {16, 5}, {16, 5}, {0, 1}, {16, 5}}}.bytes()},
      {"-lh3-: incomplete position code", "-lh3-",
       Bits{{{16, 16}, {16, 5}, {16, 5}, {16, 5}, {256, 9}, {1, 1}, {1, 4}, {0, 32}}}.bytes()},
      {"-lh3-: empty position code used", "-lh3-",
       Bits{{{16, 16}, {16, 5}, {16, 5}, {16, 5}, {256, 9}, {1, 1}, {0, 32}, {0, 32}, {0, 32},
             {0, 32}, {0, 32}, {0, 32}, {0, 32}, {0, 32}, {0, 32}, {0, 32}, {0, 32}, {0, 32},
             {0, 32}, {0, 32}, {0, 32}, {0, 32}, {0, 32}}}
           .bytes()},
      {"-lh3-: cut short", "-lh3-", half(lzh_encode::encode_lh3(tokens))},
  };
  for (const auto& c : cases) {
    const lzhdecode::MemberHeader header = c.method == "-lh7-" ? k_lhark_header : lzhdecode::MemberHeader{};
    const auto d = decode(c.method, c.packed, data.size(), crc_of(data), header);
    EXPECT_TRUE(d.damaged) << c.what;
    EXPECT_FALSE(d.verified) << c.what;
  }
}

// An empty position code that no copy uses is no damage.
TEST(MoreMethods, Lh3EmptyPositionCodeThatIsNotUsedIsFine) {
  Bits b{{{4, 16}, {16, 5}, {16, 5}, {16, 5}, {'A', 9}, {1, 1}}};
  for (int i = 0; i < 16; ++i) b.fields.push_back({0, 32});
  const Bytes want(4, 'A');
  const auto d = decode("-lh3-", b.bytes(), 4, crc_of(want), {});
  EXPECT_TRUE(d.verified);
  EXPECT_TRUE(d.bytes == want);
}

}  // namespace
