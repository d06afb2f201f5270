#include "ishformat/codec/block_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis7.h"
#include "ishformat/codec/line_codec.h"
#include "ishformat/testing/test_data.h"

namespace ish {
namespace {

// A block of random data rows with its check rows, as an encoder makes it.
struct Block {
  std::size_t length;
  std::size_t expected;
  std::vector<std::vector<unsigned char>>
      rows;                             // rows[n] = record bytes 0..M-1, n = 1..expected and M
  std::vector<unsigned char> diagonal;  // the diagonal record (n = L, D[1..M-1])
};

Block make_block(std::size_t length, std::size_t expected, unsigned seed) {
  std::mt19937 gen(seed);
  const std::size_t m = length - 2;
  Block b{length, expected, std::vector<std::vector<unsigned char>>(m + 1), {}};
  BlockSums sums(length);
  for (std::size_t n = 1; n <= expected; ++n) {
    b.rows[n].resize(m);
    b.rows[n][0] = static_cast<unsigned char>(n);
    for (std::size_t p = 1; p < m; ++p) b.rows[n][p] = static_cast<unsigned char>(gen());
    sums.add_row(n, b.rows[n].data());
  }
  b.rows[m].resize(m);
  std::vector<unsigned char> d(m);
  sums.finish(expected, b.rows[m].data(), d.data());
  b.diagonal.assign(length, 0);
  b.diagonal[0] = static_cast<unsigned char>(length);
  std::copy(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(m - 1), b.diagonal.begin() + 1);
  return b;
}

// Loads the block without the rows in `lost` (0 stands for the diagonal)
// and repairs it.
bool repair_without(const Block& b, const std::vector<std::size_t>& lost, BlockRows& rows,
                    std::size_t& repaired) {
  const std::size_t m = b.length - 2;
  const auto is_lost = [&lost](std::size_t n) {
    return std::find(lost.begin(), lost.end(), n) != lost.end();
  };
  for (std::size_t n = 1; n <= m; ++n) {
    if ((n <= b.expected || n == m) && !is_lost(n)) rows.put_row(n, b.rows[n].data());
  }
  if (!is_lost(0)) rows.put_diagonal(b.diagonal.data());
  return rows.repair(repaired);
}

TEST(BlockChecks, EveryColumnSumsToZero) {
  const Block b = make_block(63, 60, 1);
  for (std::size_t p = 1; p < 61; ++p) {
    unsigned sum = 0;
    for (std::size_t n = 1; n <= 61; ++n) sum += b.rows[n][p];
    ASSERT_EQ(sum % 256, 0u) << "column " << p;
  }
  EXPECT_EQ(b.rows[61][0], 61);
}

// The check lines of the published sample are what its one data line gives.
TEST(BlockChecks, CheckLinesOfTheRealSample) {
  const auto lines = testing::split_lines(testing::sample("real-sample-jis7.ish"));
  Jis7Record data;
  Jis7Record vertical;
  Jis7Record diagonal;
  ASSERT_TRUE(decode_jis7(lines[4], data));
  ASSERT_TRUE(decode_jis7(lines[5], vertical));
  ASSERT_TRUE(decode_jis7(lines[6], diagonal));
  for (const auto* record : {&data, &vertical, &diagonal})
    EXPECT_TRUE(crc16_record_intact(*record));
  EXPECT_EQ(vertical[0], 61);
  EXPECT_EQ(vertical[1], 0x9F);
  EXPECT_EQ(diagonal[0], 63);
  EXPECT_EQ(diagonal[1], 0xFF);
  EXPECT_EQ(diagonal[2], 0x62);
  BlockSums sums(63);
  sums.add_row(1, data.data());
  unsigned char v[61];
  unsigned char d[60];
  sums.finish(1, v, d);
  EXPECT_TRUE(std::equal(v, v + 61, vertical.begin()));
  EXPECT_TRUE(std::equal(d, d + 60, diagonal.begin() + 1));
}

TEST(BlockChecks, AnyTwoLostRowsComeBack) {
  for (const Mode mode : {Mode::jis7, Mode::sjis, Mode::nonkana}) {
    const std::size_t length = mode_info(mode).record;
    const std::size_t m = length - 2;
    for (const std::size_t expected : {std::size_t{1}, std::size_t{2}, std::size_t{7}, m - 1}) {
      const Block b = make_block(length, expected, static_cast<unsigned>(length + expected));
      std::vector<std::size_t> candidates;
      for (std::size_t n = 1; n <= expected; ++n) candidates.push_back(n);
      candidates.push_back(m);
      candidates.push_back(0);
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        for (std::size_t j = i; j < candidates.size(); ++j) {
          BlockRows rows(length, expected);
          std::size_t repaired = 0;
          const std::vector<std::size_t> lost = {candidates[i], candidates[j]};
          ASSERT_TRUE(repair_without(b, lost, rows, repaired))
              << mode_info(mode).name << " expected " << expected << " lost " << lost[0] << ","
              << lost[1];
          for (std::size_t n = 1; n <= expected; ++n) {
            ASSERT_EQ(std::vector<unsigned char>(rows.row(n), rows.row(n) + m), b.rows[n])
                << mode_info(mode).name << " row " << n << " lost " << lost[0] << "," << lost[1];
          }
          std::size_t data_lost = 0;
          for (const std::size_t n : std::set<std::size_t>(lost.begin(), lost.end()))
            data_lost += n >= 1 && n < m;
          EXPECT_EQ(repaired, data_lost);
        }
      }
    }
  }
}

// A block's room is reused for the next block without clearing: what the
// block before left in its cells must not leak into a repair.
TEST(BlockChecks, ReusedRoomRepairsTheNextBlock) {
  for (const Mode mode : {Mode::jis7, Mode::sjis}) {
    const std::size_t length = mode_info(mode).record;
    const std::size_t m = length - 2;
    const Block full = make_block(length, m - 1, 11);
    BlockRows rows(length, m - 1);
    std::size_t repaired = 0;
    ASSERT_TRUE(repair_without(full, {3}, rows, repaired));
    for (const auto& [expected, lost] :
         {std::pair<std::size_t, std::vector<std::size_t>>{7, {2, 5}},
          {7, {4, m}},
          {1, {1}},
          {m - 1, {1, m - 1}}}) {
      const Block b = make_block(length, expected, static_cast<unsigned>(expected + 40));
      rows.reset(expected);
      EXPECT_FALSE(rows.present(lost[0]));
      ASSERT_TRUE(repair_without(b, lost, rows, repaired)) << mode_info(mode).name;
      for (std::size_t n = 1; n <= expected; ++n) {
        ASSERT_EQ(std::vector<unsigned char>(rows.row(n), rows.row(n) + m), b.rows[n])
            << mode_info(mode).name << " expected " << expected << " row " << n;
      }
    }
  }
}

TEST(BlockChecks, WhatCannotBeRepaired) {
  const Block b = make_block(63, 60, 3);
  struct Case {
    std::vector<std::size_t> lost;
    const char* what;
  };
  const Case cases[] = {
      {{1, 2, 3}, "three data rows"},
      {{1, 2, 61}, "two data rows and the vertical"},
      {{1, 61, 0}, "a data row and both checks"},
      {{1, 2, 0}, "two data rows and the diagonal"},
      {{5, 61, 0, 9}, "four rows"},
  };
  for (const auto& c : cases) {
    BlockRows rows(63, 60);
    std::size_t repaired = 0;
    EXPECT_FALSE(repair_without(b, c.lost, rows, repaired)) << c.what;
  }
}

}  // namespace
}  // namespace ish
