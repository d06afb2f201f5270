#include "lzh/lzh_members.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "lzh/testing/expected_members.h"
#include "lzh/testing/lzh_builder.h"
#include "names/paths.h"
#include "platform/random_access_file.h"
#include "tests/support/scratch_directory.h"

namespace lzh {
namespace {

namespace fs = std::filesystem;
using lzh_build::Member;

const std::string k_samples = std::string(VEXLO_TEST_DATA) + "/lzh";

// The walk over bytes held in a vector of exactly their size, so that a
// read past the end is caught by the address sanitizer.
LzhListing walk(const std::string& archive) {
  const std::vector<unsigned char> bytes(archive.begin(), archive.end());
  SpanArchiveBytes source(bytes);
  return list_lzh_members(source);
}

std::vector<std::string> names_of(const LzhListing& listing) {
  std::vector<std::string> names;
  for (const auto& m : listing.members) names.push_back(m.name);
  return names;
}

std::string ending_of(const LzhListing& listing) {
  return listing.ending == LzhStep::end ? "end" : "stop@" + std::to_string(listing.offset);
}

TEST(LzhSamples, EveryArchiveGivesExactlyItsExpectedFileMembers) {
  const auto expected = lzh_samples::load_expected_members(k_samples + "/expected-members.json");
  ASSERT_TRUE(expected) << "expected-members.json missing or malformed";
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(k_samples)) {
    if (entry.path().extension() == ".lzh") {
      on_disk.insert(fs::relative(entry.path(), k_samples).generic_string());
    }
  }
  std::set<std::string> listed;
  for (const auto& [archive, names] : *expected) listed.insert(archive);
  EXPECT_EQ(on_disk, listed) << "every sample archive has its expected members, and only they";

  for (const auto& [archive, names] : *expected) {
    const auto file = platform::RandomAccessFile::open(k_samples + "/" + archive);
    ASSERT_TRUE(file) << archive;
    FileArchiveBytes source(*file);
    const LzhListing listing = list_lzh_members(source);
    EXPECT_EQ(names_of(listing), names) << archive;
    if (archive == "regression/truncated.lzh") {
      // The packed data runs past the end of the file: the member is listed,
      // then the walk stops where its successor would begin.
      EXPECT_EQ(listing.ending, LzhStep::stop) << archive;
      EXPECT_GT(listing.offset, file->size()) << archive;
    } else {
      // Each one ends with its end mark, the last byte of the file.
      EXPECT_EQ(ending_of(listing), "end") << archive;
      EXPECT_EQ(listing.offset + 1, file->size()) << archive;
    }
  }
}

TEST(LzhSamples, MembersCarryLevelMethodAndSizes) {
  const auto file = platform::RandomAccessFile::open(k_samples + "/debian-jlha-utils/h2.lzh");
  ASSERT_TRUE(file);
  FileArchiveBytes source(*file);
  const LzhListing listing = list_lzh_members(source);
  ASSERT_EQ(listing.members.size(), 4u);
  EXPECT_EQ(listing.members[0].header_offset, 0u);
  EXPECT_EQ(listing.members[3].method, "-lh5-");
  for (const auto& m : listing.members) EXPECT_EQ(m.level, 2u) << m.name;
  EXPECT_EQ(listing.members[0].packed_size, listing.members[0].original_size);  // stored
}

// A source that records which bytes were asked for.
class CountingBytes final : public ArchiveBytes {
 public:
  explicit CountingBytes(const std::string& bytes) : m_bytes(bytes.begin(), bytes.end()) {}
  std::uint64_t size() const override { return m_bytes.size(); }
  bool read_at(std::uint64_t offset, unsigned char* into, std::size_t count) override {
    read += count;
    SpanArchiveBytes inner(m_bytes);
    return inner.read_at(offset, into, count);
  }
  std::size_t read = 0;

 private:
  std::vector<unsigned char> m_bytes;
};

TEST(LzhWalk, NeverReadsThePackedData) {
  const std::string big(1 << 20, 'x');
  std::vector<Member> members;
  for (unsigned level = 0; level <= 3; ++level) {
    members.push_back({.level = level, .name = "big" + std::to_string(level), .data = big});
  }
  CountingBytes source(lzh_build::archive(members));
  const LzhListing listing = list_lzh_members(source);
  EXPECT_EQ(names_of(listing), (std::vector<std::string>{"big0", "big1", "big2", "big3"}));
  EXPECT_EQ(listing.ending, LzhStep::end);
  EXPECT_LT(source.read, 1000u) << "only the headers are read";
}

struct WalkCase {
  const char* what;
  std::vector<Member> members;
  std::vector<std::string> names;
  std::string ending;  // "end" or "stop@OFFSET"
};

void run_cases(const std::vector<WalkCase>& cases) {
  for (const auto& c : cases) {
    const LzhListing listing = walk(lzh_build::archive(c.members));
    EXPECT_EQ(names_of(listing), c.names) << c.what;
    EXPECT_EQ(ending_of(listing), c.ending) << c.what;
  }
}

// Offsets of stops below are the byte counts of the members before them.
std::string stop_after(const std::vector<Member>& before) {
  return "stop@" + std::to_string(lzh_build::archive(before, false).size());
}

TEST(LzhWalk, ReadsEveryLevelAndStepsToTheNextHeader) {
  const Member l0{.level = 0, .name = "A.TXT", .data = "alpha"};
  const Member l0_extra{.level = 0,
                        .name = "b.txt",
                        .data = "beta",
                        .level0_extra = "U\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A"};
  const Member l1{.level = 1,
                  .name = "C.TXT",
                  .data = "gamma",
                  .extensions = {{0x02, "dir\xFF"}, {0x00, "cc"}}};
  const Member l2{
      .level = 2, .name = "d.txt", .data = "delta", .extensions = {{0x00, "cc"}, {0x50, "ab"}}};
  const Member l3{.level = 3, .name = "E.txt", .data = "epsilon", .extensions = {{0x00, "cc"}}};
  run_cases({
      {"three level-1 members, in order",
       {{.name = "ONE.TXT", .data = "1"}, {.name = "TWO.TXT", .data = "22"}, {.name = "THREE.TXT"}},
       {"ONE.TXT", "TWO.TXT", "THREE.TXT"},
       "end"},
      {"level 0 with and without an extended area",
       {l0, l0_extra, l0},
       {"A.TXT", "b.txt", "A.TXT"},
       "end"},
      {"all four levels mixed",
       {l3, l0, l2, l1, l0_extra},
       {"E.txt", "A.TXT", "d.txt", "C.TXT", "b.txt"},
       "end"},
      {"only the end mark", {}, {}, "end"},
      {"a level-2 name in the last extension, after others",
       {{.level = 2,
         .name = "last.txt",
         .extensions = {{0x00, "cc"}, {0x50, "ab"}, {0x51, "abcd"}, {0x02, "d\xFF"}}}},
       {"last.txt"},
       "end"},
      {"a level-2 name in the first extension, before others",
       {{.level = 2,
         .name = "first.txt",
         .extensions = {{0x01, "first.txt"}, {0x41, std::string(24, 't')}},
         .no_name_extension = true}},
       {"first.txt"},
       "end"},
  });
}

// PMarc's level-0 headers keep a comment where other writers' keep an
// extended area; only PMarc's methods make it a comment.
TEST(LzhWalk, APmarcLevel0HeaderKeepsItsCommentAfterTheNameAndCrc) {
  const std::string comment = "Udon't read me as an OS id";
  std::vector<Member> members;
  for (const char* method : {"-pm2-", "-pm1-", "-pm0-", "-lh0-"}) {
    members.push_back(
        {.level = 0, .name = "F.TXT", .data = "xyz", .method = method, .level0_extra = comment});
  }
  const LzhListing listing = walk(lzh_build::archive(members) + std::string(100, '\x1A'));
  ASSERT_EQ(listing.members.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(listing.members[i].comment, comment) << i;
  EXPECT_EQ(listing.members[3].comment, "");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(listing.members[i].os_id, 0) << i;
  EXPECT_EQ(listing.members[3].os_id, 'U');
  EXPECT_EQ(listing.ending, LzhStep::end) << "the record padding after the end mark is not read";
}

// The OS id that tells LHARK's -lh7- from the standard one comes with the
// member, at every level that has one.
TEST(LzhWalk, MembersCarryTheirOsId) {
  const std::string archive = lzh_build::archive({
      {.level = 0, .name = "A", .data = "a"},
      {.level = 0, .name = "B", .data = "b", .level0_extra = "M\x01"},
      {.level = 1, .name = "C", .data = "c", .os_id = 0x20},
      {.level = 2, .name = "D", .data = "d", .os_id = 'K'},
      {.level = 3, .name = "E", .data = "e", .os_id = 'w'},
  });
  lzh::SpanArchiveBytes bytes(
      std::span(reinterpret_cast<const unsigned char*>(archive.data()), archive.size()));
  const auto listing = lzh::list_lzh_members(bytes);
  std::vector<int> ids;
  for (const auto& m : listing.members) ids.push_back(m.os_id);
  EXPECT_EQ(ids, (std::vector<int>{0, 'M', 0x20, 'K', 'w'}));
}

TEST(LzhWalk, HeaderLevelIsByte20Alone) {
  // Byte 19 is an attribute at level 0/1 and 0x20 at 2/3; some writers put
  // other values there. Only byte 20 picks the form.
  for (unsigned level = 0; level <= 3; ++level) {
    for (const unsigned char byte19 : {0x00, 0x10, 0x20, 0x3F}) {
      std::string archive = lzh_build::archive(
          {{.level = level, .name = "n.txt", .data = "x"}, {.level = level, .name = "m.txt"}});
      archive[19] = static_cast<char>(byte19);
      EXPECT_EQ(names_of(walk(archive)), (std::vector<std::string>{"n.txt", "m.txt"}))
          << "level " << level << " byte 19 " << int(byte19);
    }
  }
}

TEST(LzhWalk, EdgeCasesOfTheFixedForms) {
  const Member next{.name = "NEXT.TXT", .data = "n"};
  const Member first_ext_11{.level = 2, .name = "EIGHT.AB", .data = "8"};  // 1 + 8 + 2 = 11
  run_cases({
      {"level-1 file member with an empty name field: listed, the walk goes on",
       {{.name = "", .data = "x"}, next},
       {"", "NEXT.TXT"},
       "end"},
      {"level-2 first extension of size 11: the 8 bytes of its data",
       {first_ext_11, next},
       {"EIGHT.AB", "NEXT.TXT"},
       "end"},
      {"level-2 OS id 'K' with its size 2 short",
       {{.level = 2, .name = "k.txt", .data = "kk", .os_id = 'K'}, next},
       {"k.txt", "NEXT.TXT"},
       "end"},
      {"level-2 without a name extension: an empty name",
       {{.level = 2, .data = "x", .extensions = {{0x00, "cc"}}, .no_name_extension = true}, next},
       {"", "NEXT.TXT"},
       "end"},
      {"a NUL in a level-1 name ends the name",
       {{.name = std::string("ab\0cd", 5)}, next},
       {"ab", "NEXT.TXT"},
       "end"},
      {"a NUL in a level-3 name ends the name",
       {{.level = 3, .name = std::string("xy\0z", 4)}, next},
       {"xy", "NEXT.TXT"},
       "end"},
      {"two name extensions: the first counts",
       {{.level = 2, .name = "second", .extensions = {{0x01, "first"}}}},
       {"first"},
       "end"},
  });
  // An archive without an end mark ends cleanly where the last member ends.
  const LzhListing unmarked = walk(lzh_build::archive({next, next}, false));
  EXPECT_EQ(names_of(unmarked), (std::vector<std::string>{"NEXT.TXT", "NEXT.TXT"}));
  EXPECT_EQ(ending_of(unmarked), "end");
  EXPECT_EQ(ending_of(walk("")), "end") << "an empty file";
}

TEST(LzhWalk, PassesOverDirectoryAndLinkEntries) {
  const Member file{.name = "f.txt", .data = "f"};
  std::vector<Member> members;
  std::vector<std::string> names;
  for (unsigned level = 0; level <= 3; ++level) {
    // Packed sizes of directory entries are not 0 at level 1 (they count
    // the extensions), and a link's text may sit in its name.
    members.push_back(
        {.level = level, .name = "", .method = "-lhd-", .extensions = {{0x02, "sub\xFF"}}});
    members.push_back({.level = level, .name = "link|target", .method = "-lhd-"});
    members.push_back({.level = level, .name = "f" + std::to_string(level), .data = "d"});
    names.push_back("f" + std::to_string(level));
  }
  members.push_back({.method = "-lhd-"});
  run_cases({{"directory and link entries at every level", members, names, "end"},
             {"only directory entries",
              {{.method = "-lhd-"}, {.level = 2, .method = "-lhd-"}},
              {},
              "end"},
             {"a directory entry last, then a file",
              {{.level = 3, .method = "-lhd-"}, file},
              {"f.txt"},
              "end"}});
}

TEST(LzhWalk, StopsAtHeadersWhoseLengthsDoNotFit) {
  const Member good{.name = "GOOD.TXT", .data = "g"};
  const Member good2{.level = 2, .name = "good2.txt", .data = "g"};
  run_cases({
      {"level-1 name length past byte 0",
       {good, {.name = "ab", .name_length = 200}, good},
       {"GOOD.TXT"},
       stop_after({good})},
      {"level-0 name length past byte 0",
       {good, {.level = 0, .name = "ab", .name_length = 3}, good},
       {"GOOD.TXT"},
       stop_after({good})},
      {"level-1 byte 0 too small for its fixed part",
       {good, {.name = "ab", .header_size_delta = -3}},
       {"GOOD.TXT"},
       stop_after({good})},
      {"huge name length 255 with a short header",
       {{.name = "x", .name_length = 255}},
       {},
       "stop@0"},
      {"level-2 extension size past the header",
       {good2, {.level = 2, .name = "x", .header_size_delta = -3}},
       {"good2.txt"},
       stop_after({good2})},
      {"level-2 header size below its fixed part",
       {{.level = 2, .name = "x", .header_size_delta = -10}},
       {},
       "stop@0"},
      {"level-3 header size past the file",
       {{.level = 3, .name = "x", .header_size_delta = 1 << 19}},
       {},
       "stop@0"},
      {"level-3 header size above the cap",
       {{.level = 3, .name = "x", .header_size_delta = 1 << 21}},
       {},
       "stop@0"},
      {"level-3 extension chain past the header",
       {{.level = 3, .name = "x", .header_size_delta = -4}},
       {},
       "stop@0"},
  });

  // Sizes 1 and 2 of a level-2 extension cannot hold its type and next size.
  for (const unsigned size : {1u, 2u}) {
    std::string archive = lzh_build::archive({{.level = 2, .name = "abc"}});
    archive[24] = static_cast<char>(size);
    EXPECT_EQ(ending_of(walk(archive)), "stop@0") << "extension size " << size;
  }
  // Level 4 and above are no header this walk knows.
  std::string unknown = lzh_build::archive({good, good});
  const std::size_t second = lzh_build::member(good).size();
  unknown[second + 20] = 4;
  EXPECT_EQ(names_of(walk(unknown)), (std::vector<std::string>{"GOOD.TXT"}));
  EXPECT_EQ(ending_of(walk(unknown)), stop_after({good}));
}

TEST(LzhWalk, PackedDataPastTheEndListsTheMemberThenStops) {
  const Member cut{.name = "CUT.TXT", .data = "0123456789"};
  const std::string archive = lzh_build::archive({cut}, false);
  const LzhListing listing = walk(archive.substr(0, archive.size() - 4));
  EXPECT_EQ(names_of(listing), (std::vector<std::string>{"CUT.TXT"}));
  EXPECT_EQ(ending_of(listing), "stop@" + std::to_string(archive.size()));
}

TEST(LzhWalk, EveryTruncationEndsSafelyWithAPrefixOfTheMembers) {
  std::vector<Member> members;
  for (unsigned level = 0; level <= 3; ++level) {
    members.push_back({.level = level,
                       .name = "m" + std::to_string(level),
                       .data = "data",
                       .extensions = {{0x00, "cc"}}});
  }
  const std::string archive = lzh_build::archive(members);
  const std::vector<std::string> all = names_of(walk(archive));
  ASSERT_EQ(all.size(), 4u);
  for (std::size_t length = 0; length < archive.size(); ++length) {
    const std::vector<std::string> names = names_of(walk(archive.substr(0, length)));
    ASSERT_LE(names.size(), all.size()) << "length " << length;
    EXPECT_TRUE(std::equal(names.begin(), names.end(), all.begin())) << "length " << length;
  }
}

TEST(LzhWalk, HostileNamesAreListedWholeAndNamedByTheirBase) {
  struct Case {
    std::string stored;
    std::string base;
  } cases[] = {
      {"../../etc/passwd", "passwd"},
      {"..\\..\\evil.txt", "evil.txt"},
      {"/etc/shadow", "shadow"},
      {"\\tmp\\x.txt", "x.txt"},
      {"C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT"},
      {"..", ".."},
      {"sub/", ""},
      {std::string(200, 'n'), std::string(200, 'n')},
  };
  for (unsigned level = 0; level <= 3; ++level) {
    std::vector<Member> members;
    for (const auto& c : cases) members.push_back({.level = level, .name = c.stored});
    const LzhListing listing = walk(lzh_build::archive(members));
    ASSERT_EQ(listing.members.size(), std::size(cases)) << "level " << level;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(listing.members[i].name, cases[i].stored) << "level " << level;
      EXPECT_EQ(names::base_name(listing.members[i].name), cases[i].base) << cases[i].stored;
    }
  }
  // A level-2 name far longer than a file name is kept whole.
  const std::string long_name(60000, 'L');
  EXPECT_EQ(names_of(walk(lzh_build::archive({{.level = 2, .name = long_name}}))),
            (std::vector<std::string>{long_name}));
}

TEST(LzhWalk, KeepsReportingItsEnding) {
  const std::string archive = lzh_build::archive({{.name = "a"}});
  const std::vector<unsigned char> bytes(archive.begin(), archive.end());
  SpanArchiveBytes source(bytes);
  LzhMemberWalk walk(source);
  LzhMember member;
  ASSERT_EQ(walk.next(member), LzhStep::member);
  EXPECT_EQ(walk.next(member), LzhStep::end);
  EXPECT_EQ(walk.next(member), LzhStep::end);
  EXPECT_EQ(member.name, "a") << "an ending leaves the member alone";
}

TEST(RandomAccessFileTest, ReadsAtOffsetsAndRefusesWhatIsNotThere) {
  const test_support::ScratchDirectory scratch("vexlo-raf");
  const fs::path path = scratch.write("ten", "0123456789");
  {
    const auto file = platform::RandomAccessFile::open(path.string());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 10u);
    unsigned char buffer[4] = {};
    EXPECT_TRUE(file->read_at(6, buffer, 4));
    EXPECT_EQ(std::string(buffer, buffer + 4), "6789");
    EXPECT_FALSE(file->read_at(7, buffer, 4));
    EXPECT_FALSE(file->read_at(~std::uint64_t{0} - 1, buffer, 4));
    EXPECT_TRUE(file->read_at(10, buffer, 0));
  }
  fs::remove(path);
  EXPECT_FALSE(platform::RandomAccessFile::open(path.string()));
  EXPECT_FALSE(platform::RandomAccessFile::open(scratch.path().string())) << "a directory";
}

}  // namespace
}  // namespace lzh
