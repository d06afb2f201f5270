// The wide sjis decoder against the plain one, line by line: the same
// verdict and the same record for valid lines, damaged ones, random bytes,
// long runs of lead bytes and every byte at every position. Lines live in
// buffers of exactly k_sjis_line bytes, so a read past one shows under the
// address sanitizer.

#include "ishformat/codec/sjis_wide.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ishformat/codec/alphabets.h"

namespace ish {
namespace {

using Line = std::vector<unsigned char>;

std::uint64_t trail_positions_one_by_one(std::uint64_t leads, bool& trail) {
  std::uint64_t positions = 0;
  for (int i = 0; i < 64; ++i) {
    if (trail) positions |= std::uint64_t{1} << i;
    trail = !trail && (leads >> i & 1);
  }
  return positions;
}

TEST(SjisTrailPositions, AgreeWithTheStateStepByStep) {
  std::mt19937_64 gen(41);
  std::vector<std::uint64_t> masks = {0,
                                      ~0ULL,
                                      0x5555555555555555,
                                      0xAAAAAAAAAAAAAAAA,
                                      1ULL << 63,
                                      0x8000000000000001,
                                      0x7FFFFFFFFFFFFFFF};
  for (int i = 0; i < 20000; ++i) {
    // Dense masks give long runs, sparse ones lone lead bytes.
    std::uint64_t m = gen();
    for (int k = 0; k < i % 4; ++k) m |= gen();
    for (int k = 0; k < (i / 4) % 3; ++k) m &= gen();
    masks.push_back(m);
  }
  for (const std::uint64_t m : masks) {
    for (const bool carry : {false, true}) {
      bool fast = carry;
      bool slow = carry;
      ASSERT_EQ(trail_positions(m, fast), trail_positions_one_by_one(m, slow))
          << std::hex << m << " " << carry;
      ASSERT_EQ(fast, slow) << std::hex << m << " " << carry;
    }
  }
}

class SjisWide : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sjis_wide_available()) GTEST_SKIP() << "no vector instructions for the wide form";
  }

  // Both forms on `line`; `what` and `i` name the case.
  static void expect_same(const Line& line, const std::string& what, int i) {
    ASSERT_EQ(line.size(), k_sjis_line);
    SjisRecord plain;
    SjisRecord wide;
    plain.fill(0xA5);
    wide.fill(0xA5);
    const bool plain_ok = decode_sjis_plain(line.data(), plain);
    const bool wide_ok = decode_sjis_wide(line.data(), wide);
    ASSERT_EQ(wide_ok, plain_ok) << what << " " << i;
    ASSERT_EQ(wide, plain) << what << " " << i;  // untouched alike on failure
  }

  static Line encoded(std::mt19937& gen) {
    SjisRecord record;
    for (auto& b : record) b = static_cast<unsigned char>(gen());
    const auto text = encode_sjis(record);
    return Line(text.begin(), text.end());
  }
};

// Bytes at the edges of SJ1, SJ2, J8 and the lead bytes, or any byte.
unsigned char some_byte(std::mt19937& gen) {
  static const unsigned char k_edges[] = {
      0x00, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x26, 0x27, 0x2F, 0x30, 0x31, 0x3F,
      0x40, 0x4F, 0x50, 0x5F, 0x60, 0x61, 0x6F, 0x70, 0x7E, 0x7F, 0x80, 0x88,
      0x89, 0x8F, 0x90, 0x97, 0x98, 0x99, 0x9F, 0xA0, 0xA1, 0xBF, 0xC8, 0xC9,
      0xDF, 0xE0, 0xE0, 0xE9, 0xEA, 0xEF, 0xF0, 0xF8, 0xF9, 0xFF};
  if (gen() % 2) return k_edges[gen() % std::size(k_edges)];
  return static_cast<unsigned char>(gen());
}

TEST_F(SjisWide, AgreesOnEncodedAndDamagedLines) {
  std::mt19937 gen(43);
  for (int i = 0; i < 20000; ++i) {
    Line line = encoded(gen);
    expect_same(line, "encoded", i);
    const int changes = 1 + static_cast<int>(gen() % 3);
    for (int k = 0; k < changes; ++k) line[gen() % line.size()] = some_byte(gen);
    expect_same(line, "damaged", i);
  }
}

TEST_F(SjisWide, AgreesOnRandomLines) {
  std::mt19937 gen(47);
  for (int i = 0; i < 20000; ++i) {
    Line line(k_sjis_line);
    for (auto& b : line) b = i % 2 ? some_byte(gen) : static_cast<unsigned char>(gen());
    expect_same(line, "random", i);
  }
}

// Every byte in the alphabet its state asks for, lead bytes often, so that
// runs of every length and the last-symbol rules in both states are met;
// values out of range still fail some of these lines.
TEST_F(SjisWide, AgreesOnLinesOfAlphabetBytesWithLeadRuns) {
  std::mt19937 gen(53);
  for (int i = 0; i < 20000; ++i) {
    const unsigned lead_share = i % 8;  // in eighths
    Line line;
    line.push_back(k_j8_symbols[gen() % k_j8_size]);
    bool trail = false;
    while (line.size() < k_sjis_line) {
      unsigned char c;
      if (gen() % 8 < lead_share) {
        c = k_lead_symbols[gen() % k_lead_size];
        if (trail && gen() % 2) c = k_sj2_symbols[gen() % k_sj_size];
      } else {
        c = trail ? k_sj2_symbols[gen() % k_sj_size] : k_sj1_symbols[gen() % k_sj_size];
      }
      if (line.size() == k_sjis_line - 1 && !trail && gen() % 2) c = some_byte(gen);
      trail = !trail && is_ish_lead_byte(c);
      line.push_back(c);
    }
    expect_same(line, "alphabet bytes", i);
  }
}

// Every byte value at every position of a few valid lines, some of them
// with lead bytes around the position, so each byte meets both states.
TEST_F(SjisWide, AgreesOnEveryByteAtEveryPosition) {
  std::mt19937 gen(59);
  for (int i = 0; i < 24; ++i) {
    Line line = encoded(gen);
    if (i % 2) {
      for (std::size_t k = 1; k < k_sjis_line; ++k) {
        if (gen() % 3 == 0) line[k] = k_lead_symbols[gen() % k_lead_size];
      }
    }
    for (std::size_t at = 0; at < k_sjis_line; ++at) {
      Line changed = line;
      for (unsigned c = 0; c < 256; ++c) {
        changed[at] = static_cast<unsigned char>(c);
        expect_same(changed, "line " + std::to_string(i) + " position " + std::to_string(at), c);
      }
    }
  }
}

}  // namespace
}  // namespace ish
