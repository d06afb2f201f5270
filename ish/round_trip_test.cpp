// Encoding then decoding gives the file back, in every mode and at the
// sizes where lines, blocks and the CRC bytes meet; and the block checks of
// what is written repair the losses they are meant to repair.
#include <gtest/gtest.h>

#include <random>

#include "ish/decode/log_decoder.h"
#include "ish/decode/restored_file.h"
#include "ish/encode/encoder.h"
#include "ishformat/testing/test_data.h"

namespace ish {
namespace {

using testing::bytes_of;
using testing::join_lines;
using testing::split_lines;

const Mode k_all_modes[] = {Mode::jis7, Mode::jis8, Mode::sjis, Mode::nonkana};

std::string encode(const std::string& data, Mode mode) {
  EncodeSettings s;
  s.mode = mode;
  s.display_name = "data.bin";
  s.short_name = short_name_for("data.bin");
  s.stamp = {3, 0x515D9DE7, 0};
  StringSink out;
  encode_file(bytes_of(data), s, out);
  return out.text();
}

std::vector<RestoredFile> restore(const std::string& text) {
  return restore_files(decode_log(bytes_of(text)));
}

std::vector<std::size_t> boundary_sizes(Mode mode) {
  const std::size_t p = mode_info(mode).payload();
  const std::size_t block = p * p;
  std::vector<std::size_t> sizes = {0, 1, 2, 3};
  for (const std::size_t edge : {p, 2 * p, block, 2 * block, 3 * block}) {
    for (std::size_t d = 0; d <= 6; ++d) {
      if (edge + d >= 3) sizes.push_back(edge + d - 3);  // edge-3 .. edge+3
    }
  }
  return sizes;
}

TEST(RoundTrip, SizesAroundLineAndBlockBoundaries) {
  for (const Mode mode : k_all_modes) {
    for (const std::size_t size : boundary_sizes(mode)) {
      const std::string data = testing::random_bytes(size, static_cast<unsigned>(size));
      const auto files = restore(encode(data, mode));
      ASSERT_EQ(files.size(), 1u) << mode_info(mode).name << " size " << size;
      ASSERT_TRUE(files[0].verified)
          << mode_info(mode).name << " size " << size << ": " << files[0].problem;
      ASSERT_EQ(testing::text_of(files[0].data), data) << mode_info(mode).name << " size " << size;
      ASSERT_EQ(files[0].name, "data.bin");
    }
  }
}

TEST(RoundTrip, UniformBytesThatStressTheKanjiAlphabets) {
  for (const Mode mode : k_all_modes) {
    for (const char fill : {'\0', '\xFF', '\x80', '\x9F', '\xE0'}) {
      const std::string data(9000, fill);
      const auto files = restore(encode(data, mode));
      ASSERT_EQ(files.size(), 1u);
      ASSERT_TRUE(files[0].verified) << mode_info(mode).name << " fill " << int(fill);
      ASSERT_EQ(testing::text_of(files[0].data), data);
    }
  }
}

TEST(RoundTrip, SeveralMegabytes) {
  const std::string data = testing::random_bytes(3 * 1024 * 1024 + 17, 99);
  for (const Mode mode : k_all_modes) {
    const auto files = restore(encode(data, mode));
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(files[0].verified) << mode_info(mode).name;
    ASSERT_TRUE(files[0].data == std::vector<unsigned char>(data.begin(), data.end()))
        << mode_info(mode).name;
  }
}

// The encoded lines of a text, grouped by block: indices into the text's
// lines (0-based) of each block's data, vertical and diagonal lines.
std::vector<std::vector<std::size_t>> blocks_of(const std::vector<std::string>& lines,
                                                std::size_t announced_block) {
  std::vector<std::vector<std::size_t>> blocks(1);
  for (std::size_t i = 4; i < lines.size(); ++i) {
    if (lines[i].rfind("---", 0) == 0) continue;
    blocks.back().push_back(i);
    if (blocks.back().size() == announced_block) blocks.emplace_back();
  }
  if (blocks.back().empty()) blocks.pop_back();
  return blocks;
}

class Damage : public ::testing::TestWithParam<Mode> {};

TEST_P(Damage, OneOrTwoLostLinesPerBlockAreRepaired) {
  const Mode mode = GetParam();
  const std::size_t p = mode_info(mode).payload();
  const std::string data =
      testing::random_bytes(p * p * 2 + 5 * p + 11, 5);  // two full blocks and a short one
  const auto lines = split_lines(encode(data, mode));
  std::mt19937 gen(1);
  for (int round = 0; round < 40; ++round) {
    auto blocks = blocks_of(lines, p + 2);
    ASSERT_EQ(blocks.size(), 3u);
    std::vector<std::size_t> drop;
    for (auto& block : blocks) {
      std::shuffle(block.begin(), block.end(), gen);
      const std::size_t count = 1 + (gen() % 2);
      drop.insert(drop.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
    }
    auto damaged = lines;
    const bool corrupt = round % 2 == 1;
    std::sort(drop.rbegin(), drop.rend());
    for (const std::size_t i : drop) {
      if (corrupt) {
        damaged[i][40] =
            damaged[i][40] == 'A' ? 'B' : 'A';  // mostly a valid byte with a wrong value
      } else {
        damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    const auto files = restore(join_lines(damaged));
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(files[0].verified)
        << mode_info(mode).name << " round " << round << ": " << files[0].problem;
    ASSERT_EQ(testing::text_of(files[0].data), data) << mode_info(mode).name << " round " << round;
    EXPECT_GT(files[0].repaired_lines, 0u);
  }
}

TEST_P(Damage, ThreeLostLinesInOneBlockAreNot) {
  const Mode mode = GetParam();
  const std::size_t p = mode_info(mode).payload();
  const std::string data = testing::random_bytes(p * p + 3 * p, 6);
  const auto lines = split_lines(encode(data, mode));
  std::mt19937 gen(2);
  for (int round = 0; round < 20; ++round) {
    auto blocks = blocks_of(lines, p + 2);
    auto& block = blocks[round % 2];
    std::shuffle(block.begin(), block.end(), gen);
    std::vector<std::size_t> drop(block.begin(), block.begin() + 3);
    std::sort(drop.rbegin(), drop.rend());
    auto damaged = lines;
    for (const std::size_t i : drop)
      damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(i));
    const auto files = restore(join_lines(damaged));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_FALSE(files[0].verified) << mode_info(mode).name << " round " << round;
  }
}

TEST_P(Damage, FilesWithoutCheckLinesDecodeWhileNothingIsLost) {
  const Mode mode = GetParam();
  const std::size_t p = mode_info(mode).payload();
  const std::string data = testing::random_bytes(p * p * 2 + 7, 8);
  const auto lines = split_lines(encode(data, mode));
  // One header copy and no check lines, as one encoder option writes them.
  std::vector<std::string> bare = {lines[1]};
  for (const auto& block : blocks_of(lines, p + 2)) {
    for (std::size_t k = 0; k + 2 < block.size(); ++k) bare.push_back(lines[block[k]]);
  }
  const auto files = restore(join_lines(bare));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].verified) << mode_info(mode).name << ": " << files[0].problem;
  EXPECT_EQ(testing::text_of(files[0].data), data);
}

INSTANTIATE_TEST_SUITE_P(AllModes, Damage, ::testing::ValuesIn(k_all_modes),
                         [](const auto& info) { return std::string(mode_info(info.param).name); });

}  // namespace
}  // namespace ish
