// lha on PMarc archives: the real samples of tests/data/pmarc written byte
// for byte and held against their published sizes and SHA-256 sums; the
// comment a PMarc header keeps after the name and CRC read as text, never as
// another writer's OS id; a damaged member refused, nothing written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "lha/extract.h"
#include "lha/member_data.h"
#include "lha/testing/macbinary_builder.h"
#include "lha/testing/sample_extraction.h"
#include "lzh/lzh_members.h"
#include "lzh/testing/lzh_builder.h"
#include "tests/support/pmarc_encoder.h"
#include "tests/support/scratch_directory.h"

namespace lha {
namespace {

namespace fs = std::filesystem;

const fs::path k_samples = fs::path(VEXLO_TEST_DATA) / "pmarc";

using lha::testing::extract_all;
using lha::testing::read_bytes;
using lha::testing::Written;
using Files = lha::testing::WrittenFiles;

// The selector archive's 32 members of 32768 bytes, DATA_00.BIN to DATA_31.BIN.
Files selector_members() {
  const char* const hashes[] = {
      "da55b9a1943bf46aa5e3089e3c1c29c793c21d8f58b2ebbc74cadddbeb4327d3",
      "9045d8ed2e34aa35e9ba255740f66fa447c743da878da9ecb34544be525ffdaf",
      "485e085c3d105024d7e4e3d71a7b8271c303ab0fdaf837a1ce4df8e5df2c5c1b",
      "79814af0c8994a697138e37aad9b853e06168bee597d59feda7b8c82bef64708",
      "bdc44602c0860a4426ad522d446868aea746cb90a4aea4bd62ea2dbc7353341f",
      "8688bc1d9163852597a99310c67723e6715a24faea9aed7b91546bc908600c3d",
      "0b2e604994225fa4e0336aec7f1f2055ad796aad92040db92f195456f154e20e",
      "8c300fcf798f7d56382767d141a022d4d8e6e6537e60d4a9dcf86e68824a83f9",
      "4d42f97169efba8a4f6601dac779dbd9fe903e1a0c21965ce904db21b9c9b4f4",
      "3b8974ffea5fb2c5e693aa4e8b1e01ff1c9f677144528f1c0aa398d0a7150c03",
      "9af9f22eaa1dac9bf635c58827b9212ad355a3fa2080ad57cd751905fc1039a8",
      "596027a8cfb3807da1e9ea670c3734f701725bcee11b467675893ac9db54d45f",
      "04efec9de2034c70538d39e638ed80aae9f10550d703d004bdf02c7a3aac3cf9",
      "56a411f3157635fce7e3ecbcda21bd2a73c4a67b7839edef71ddf24c067a9e1d",
      "150aae37b6aa9d1b39a6398e92a00bf2a7f01da6c667f02ec7556ed2b9d4dbdd",
      "11e81aa6fb4d2163f0a52a9baaa26a5a34a17ea098274bd22a3c8f4c9f71d854",
      "5e6af70b56107643e15125feb22735a7bd029d67af7befd63a0dd64e6a000863",
      "cee938c69cee72697b7e29f264a907a91e3f3edbb339b95121b37e98e61e521a",
      "fddb61476fcc1c70dabeb0fedb9690d7c6e95e27ab05b8d83f849d621e4239aa",
      "089c1c088c5e6af0a61c41a246f10902bd535b4fa228db30aa410fac3f1cbf9c",
      "e743605918ad0459b15d2807b94869dcb583b5ff0d49e3223b69a4649a2bba37",
      "600057b7d02855ccfbfb5f19c2f7b04427ac8026e06e9240a5504058ca9da377",
      "b870e40bcf6e4facba2d9838081657aa1f7573afd0980ba388d9f931dbe813a3",
      "d0cbe7e5d886002018fb5c131e275a1018102d6d4c1bdee7747a8c7d98f24278",
      "486bdd25bdfc8615172c8009768247bf49350c2ab316456886233dff10d31377",
      "5c314ddd874b49ab153521554421fa4eea3eab8ce86ebe41222b2757d4c5474e",
      "9c9612cf1883a14c3ea7151fae6b8b7b8238b043e9e573868ef03406473092a2",
      "42566399a306df95499c29df41a0b54e85d42b5a44dcb993f4e808de7425cf87",
      "625a8183fcb8e8dd75c899f933bcbb657f41afe7a3b2a3386890a75b015a0509",
      "272c924848810b85d827d241b077afef0c6f2170372d39d22980cddc8230517c",
      "24012e445e67d9c8fb8cd8c106dcddcaf7caccd7fdf64b43d6b5e98a86d18b80",
      "d1eb71841f698f594451ed014aade5b4de8cc73d5a85ec5248025280b7c2a4b7",
  };
  Files out;
  for (int i = 0; i < 32; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "DATA_%02d.BIN", i);
    out[name] = {32768, hashes[i]};
  }
  return out;
}

TEST(PmarcSamples, EveryMemberIsWrittenWithItsPublishedSizeAndHash) {
  struct Case {
    const char* archive;
    Files files;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      // Padded with 0x1A to 128 bytes after the end mark: nothing to say.
      {"pmarc2-comment.pma",
       {{"HELLO.TXT", {128, "481cc3b501c83a210c1840b9ec898a90c529de8fe3555c720656b620b56cea72"}}},
       {}},
      // Ends with a run of literals and no copy after it.
      {"pmarc124-pm1.pma",
       {{"COPYING.TXT",
         {25284, "66875d5ccf1f362902a3a14fad934fcb69522cc2a2b4f5a84978fe2569c33e45"}}},
       {}},
      // Made by a generator that writes no end mark.
      {"pm1-selectors.pma",
       selector_members(),
       {"the archive ends without its end mark (it may be cut short)"}},
  };
  test_support::ScratchDirectory scratch("lha-pmarc");
  for (const auto& c : cases) {
    ExtractReport report;
    const Files files = extract_all(k_samples / c.archive, scratch.path() / c.archive, report);
    EXPECT_TRUE(report.problems.empty())
        << c.archive << ": " << ::testing::PrintToString(report.problems);
    EXPECT_EQ(report.warnings, c.warnings) << c.archive;
    EXPECT_EQ(files, c.files) << c.archive;
  }
}

TEST(PmarcSamples, TheCommentAfterTheNameIsTextAndNoOsId) {
  const auto bytes = read_bytes(k_samples / "pmarc2-comment.pma");
  lzh::SpanArchiveBytes span(bytes);
  const auto listing = lzh::list_lzh_members(span);
  ASSERT_EQ(listing.members.size(), 1u);
  EXPECT_EQ(listing.members[0].comment, "This is a comment attached to the file hello.txt.");
  EXPECT_EQ(listing.ending, lzh::LzhStep::end);
  const auto data = read_member_data(span, listing.members[0]);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->os_id, 0) << "the comment's 'T' is no OS id";
  EXPECT_EQ(data->offset, 82u);
  EXPECT_EQ(data->size, 22u);
}

// A comment that starts with "m", the Macintosh OS id: a PMarc member that
// holds a MacBinary stream is still written whole, where another writer's
// member with that OS id is unwrapped.
TEST(PmarcSamples, ACommentStartingWithTheMacintoshIdUnwrapsNothing) {
  const std::string mac = macbinary_build::stream(
      {.name = "A.TXT", .data = "the fork", .mtime = dos_time_to_unix(0x4E2A0000u)});
  struct Case {
    const char* method;
    std::string file;
  };
  const std::vector<Case> cases = {{"-pm0-", mac}, {"-lh0-", "the fork"}};
  test_support::ScratchDirectory scratch("lha-pmarc-comment");
  for (const auto& c : cases) {
    const fs::path archive = scratch.path() / (std::string(c.method) + ".pma");
    std::ofstream(archive, std::ios::binary) << lzh_build::archive(
        {{.level = 0, .name = "A.TXT", .data = mac, .method = c.method, .level0_extra = "mac"}});
    ExtractReport report;
    extract_all(archive, scratch.path() / c.method, report);
    EXPECT_TRUE(report.ok()) << c.method << ": " << ::testing::PrintToString(report.problems);
    std::ifstream in(scratch.path() / c.method / "A.TXT", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.file) << c.method;
  }
}

// A -pm2- member whose first symbol is damage: the line names the member
// and the method, and nothing is written; the member after it is.
TEST(PmarcSamples, ADamagedMemberIsRefusedAndNothingIsWritten) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "pmarc member " + std::to_string(i * 7 % 13) + "\r\n";
  const auto packed = pmarc_encode::compress(
      "-pm2-", {reinterpret_cast<const unsigned char*>(text.data()), text.size()});
  ASSERT_TRUE(packed);
  // The first bit, a main table of 30 symbols in the one-symbol form (so
  // every symbol is 29, which is damage), 5 empty offset lengths.
  const std::string damaged = "\xFC" + std::string(40, '\0');
  lzh_build::Member bad{.level = 0,
                        .name = "BAD.TXT",
                        .data = damaged,
                        .method = "-pm2-",
                        .crc = lzh_build::crc16(text),
                        .crc_override = true,
                        .original_size = static_cast<long>(text.size())};
  lzh_build::Member good = bad;
  good.name = "GOOD.TXT";
  good.data.assign(packed->begin(), packed->end());
  test_support::ScratchDirectory scratch("lha-pmarc-damage");
  const fs::path archive = scratch.path() / "d.pma";
  std::ofstream(archive, std::ios::binary) << lzh_build::archive({bad, good});
  ExtractReport report;
  const Files files = extract_all(archive, scratch.path() / "out", report);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0], "member \"BAD.TXT\": -pm2- data cut short or damaged (0 of " +
                                    std::to_string(text.size()) + " bytes)");
  EXPECT_EQ(files.size(), 1u);
  EXPECT_TRUE(files.count("GOOD.TXT"));
}

}  // namespace
}  // namespace lha
