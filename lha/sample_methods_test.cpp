// lha on real archives of -lh2-, -lh3- and LHARK's -lh7- (tests/data/
// lzh-more-methods): every member written byte for byte, held against the
// sizes and SHA-256 sums published with the samples; and the level-2 -lh4-
// archive of tests/data/lzh-fuzz-findings, whose data lies where its
// header says and whose first block counts one code length too many.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lha/extract.h"
#include "lha/member_data.h"
#include "lha/testing/sample_extraction.h"
#include "lzh/lzh_members.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/sha256.h"

namespace lha {
namespace {

namespace fs = std::filesystem;

const fs::path k_data = fs::path(VEXLO_TEST_DATA);

using lha::testing::extract_all;
using lha::testing::read_bytes;
using lha::testing::Written;

TEST(SampleMethods, EveryMemberIsWrittenWithItsPublishedSizeAndHash) {
  const std::string license = "5be9bcf1cf81113ec558a62dd91b3057e6fc211a5ba2dd538fa66738a591f145";
  struct Case {
    const char* archive;
    std::map<std::string, Written> files;
  };
  const std::vector<Case> cases = {
      {"lhark-lh7.lzh",
       {{"GPL-2", {18092, "8177f97513213526df2cf6184d8ff986c675afb514d4e68a404010521b880643"}}}},
      {"lh2.lzh", {{"LICENSE.MIT", {2853, license}}}},
      {"lh3.lzh", {{"LICENSE.MIT", {2853, license}}}},
  };
  test_support::ScratchDirectory scratch("lha-samples");
  for (const auto& c : cases) {
    ExtractReport report;
    const auto files =
        extract_all(k_data / "lzh-more-methods" / c.archive, scratch.path() / c.archive, report);
    EXPECT_TRUE(report.ok()) << c.archive << ": " << ::testing::PrintToString(report.problems);
    EXPECT_EQ(files, c.files) << c.archive;
  }
}

TEST(SampleMethods, Sha256IsTheStandardOne) {
  const std::string abc = "abc";
  EXPECT_EQ(test_support::sha256_hex({reinterpret_cast<const unsigned char*>(abc.data()), 3}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::vector<unsigned char> million(1000000, 'a');
  EXPECT_EQ(test_support::sha256_hex(million),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// The mutated archive that the reference extracts: its second member's
// level-2 header is 36 bytes long by its size field (the name's extended
// header and the closing 0 size end exactly there), so its 718 packed
// bytes start at 742 + 36 and the next header follows at 1496, where our
// walk finds it. The disagreement is in the packed data: the first block
// counts 511 literal/length code lengths, one more than the code has
// symbols; read anyway, they over-fill it. Read as 510, the member's CRC
// holds: lha writes it whole, and the three members damaged for both
// decoders are still refused.
TEST(SampleMethods, Level2Lh4FindingLiesWhereItsHeaderSaysAndIsWrittenWhole) {
  const auto archive = k_data / "lzh-fuzz-findings" / "level2-lh4-read-as-cut-short.lzh";
  const auto bytes = read_bytes(archive);
  lzh::SpanArchiveBytes span(bytes);
  const auto listing = lzh::list_lzh_members(span);
  ASSERT_EQ(listing.members.size(), 4u);
  const lzh::LzhMember& lh4 = listing.members[1];
  EXPECT_EQ(lh4.name, "lh4.txt");
  EXPECT_EQ(lh4.level, 2u);
  EXPECT_EQ(lh4.header_offset, 742u);
  EXPECT_EQ(lh4.header_size, 36u);
  const auto data = read_member_data(span, lh4);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->offset, 778u);
  EXPECT_EQ(data->size, 718u);
  EXPECT_EQ(listing.members[2].header_offset, 778u + 718u);

  test_support::ScratchDirectory scratch("lha-finding");
  ExtractReport report;
  const auto files = extract_all(archive, scratch.path() / "out", report);
  ASSERT_EQ(files.size(), 1u);
  const auto written = read_bytes(scratch.path() / "out" / "lh4.txt");
  EXPECT_EQ(written.size(), 2204u);
  EXPECT_EQ(report.problems.size(), 4u);
  for (const std::string& problem : report.problems) {
    EXPECT_EQ(problem.find("lh4.txt"), std::string::npos) << problem;
  }
}

}  // namespace
}  // namespace lha
