#include "qorvet/ray_listing.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qorvet/ray_layout.h"
#include "qorvet/testing/ray_files.h"

namespace qorvet {
namespace {

using namespace std::string_literals;
using testing::build_ray;
using testing::RayPlan;

// A copy on the heap of exactly `n` bytes, so that a read past its end is
// caught by the address sanitizer.
RayListing list_prefix(const std::string& file, std::size_t n) {
  const std::vector<unsigned char> bytes(file.begin(),
                                         file.begin() + static_cast<std::ptrdiff_t>(n));
  return list_ray_file(bytes);
}

// A block with every kind of record, the offsets where its records end and
// the line each prints.
struct Sample {
  std::string block =
      "P\x05\x00"s
      "Ctext\0"s
      "S\x0A\xC8"s
      "\0"s
      "Xyz\0"s
      "I\x01\x02"s
      "R\0"s;
  std::vector<std::size_t> ends = {3, 9, 12, 13, 17, 20, 22};
  std::vector<std::string> lines = {"F:Parameter(5);\r\n",
                                    "F:Command(text);\r\n",
                                    "F:SetKey(10,200);\r\n",
                                    "I don't know this command \r\n",
                                    "I don't know this command Xyz\r\n",
                                    "F:Inkey(1,Address2);\r\n",
                                    "F:Ray();\r\n"};

  // The lines of the records that end at or before `limit`, and where the
  // first record that does not lies.
  std::string lines_within(std::size_t limit, std::size_t* next_start = nullptr) const {
    std::string out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < ends.size() && ends[i] <= limit; ++i) {
      out += lines[i];
      start = ends[i];
    }
    if (next_start) *next_start = start;
    return out;
  }
};

TEST(ListRayFile, EveryCutOfTheFileListsTheWholeRecordsBeforeIt) {
  const Sample sample;
  const std::size_t block_start = 63 + 10;
  const std::string file = build_ray(RayPlan{sample.block, {3, 0, 0, 7}});
  const std::size_t extent = block_start + sample.block.size();
  for (std::size_t n = 0; n <= file.size(); ++n) {
    const RayListing listing = list_prefix(file, n);
    if (n >= extent) {
      EXPECT_EQ(listing.outcome, RayOutcome::complete) << n;
      EXPECT_EQ(listing.text, sample.lines_within(sample.block.size())) << n;
    } else {
      const std::size_t present = n > block_start ? n - block_start : 0;
      EXPECT_EQ(listing.outcome, RayOutcome::file_ends_early) << n;
      EXPECT_EQ(listing.text, sample.lines_within(present) + testing::k_file_ends_early_line) << n;
    }
  }
}

TEST(ListRayFile, EveryBlockLengthStopsAtTheRecordItCuts) {
  const Sample sample;
  for (std::size_t length = 0; length <= sample.block.size(); ++length) {
    // Nothing after the block: a text record cut short finds no NUL to borrow.
    const std::string file = build_ray(
        RayPlan{sample.block.substr(0, length), {}, static_cast<std::uint16_t>(length), ""});
    const RayListing listing = list_prefix(file, file.size());
    std::size_t next_start = 0;
    const std::string lines = sample.lines_within(length, &next_start);
    if (next_start == length) {
      EXPECT_EQ(listing.outcome, RayOutcome::complete) << length;
      EXPECT_EQ(listing.text, lines) << length;
    } else {
      EXPECT_EQ(listing.outcome, RayOutcome::record_cut) << length;
      EXPECT_EQ(listing.text, lines + testing::record_cut_line(next_start)) << length;
    }
  }
}

TEST(ReadRayLayout, SumsTheSevenSectionLengthsAndNothingElse) {
  const std::size_t offsets[] = {38, 40, 44, 46, 48, 50, 52};
  for (std::size_t i = 0; i < 7; ++i) {
    RayPlan plan{"", {}, 0x1234, ""};
    plan.sections[i] = 0xFFFF;
    // build_ray writes 0xFFFF into the unused word at 42 as well.
    const std::string file = build_ray(plan).substr(0, 63);
    const auto layout = read_ray_layout(testing::bytes_of(file));
    ASSERT_TRUE(layout.has_value()) << offsets[i];
    EXPECT_EQ(layout->block_offset, 63u + 0xFFFF) << offsets[i];
    EXPECT_EQ(layout->block_length, 0x1234u) << offsets[i];
  }
  RayPlan all{"", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFF, ""};
  const std::string header = build_ray(all).substr(0, 63);
  const auto layout = read_ray_layout(testing::bytes_of(header));
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->block_offset, 63u + 7u * 0xFFFF);
  EXPECT_EQ(layout->extent(), k_max_ray_extent);
  EXPECT_FALSE(read_ray_layout(testing::bytes_of(header.substr(0, 62))).has_value());
}

// Hostile files: random bytes, and headers whose lengths point past the end
// of the file or into random blocks without NULs. Every listing ends in a
// whole line and tells its outcome; the sanitizer build catches any read
// outside the bytes.
TEST(ListRayFile, HostileFilesNeverReadOutsideTheirBytes) {
  std::mt19937 random(20240);
  auto byte = [&random] { return static_cast<char>(random() & 0xFF); };
  for (int round = 0; round < 3000; ++round) {
    std::string file;
    if (round % 3 == 0) {
      file.resize(random() % 200);
      for (char& c : file) c = byte();
    } else {
      RayPlan plan;
      plan.block.resize(random() % 64);
      for (char& c : plan.block) c = round % 3 == 1 ? byte() : "PKsSICR\x01"[random() % 8];
      for (auto& length : plan.sections) length = static_cast<std::uint16_t>(random() % 4);
      plan.block_length = static_cast<std::uint16_t>(random() % 80);
      plan.after.clear();
      file = build_ray(plan);
      file.resize(random() % (file.size() + 1));
    }
    const RayListing listing = list_prefix(file, file.size());
    ASSERT_NE(listing.outcome, RayOutcome::out_of_memory) << round;
    if (!listing.text.empty()) {
      EXPECT_EQ(listing.text.substr(listing.text.size() - 2), "\r\n") << round;
    }
    const bool reported = listing.text.ends_with(testing::k_file_ends_early_line) ||
                          listing.text.find("command block ends inside") != std::string::npos;
    EXPECT_EQ(reported, listing.outcome != RayOutcome::complete) << round;
  }
}

}  // namespace
}  // namespace qorvet
