#include "lha/extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "lha/member_data.h"
#include "lha/member_output.h"
#include "lha/testing/macbinary_builder.h"
#include "lzh/lzh_members.h"
#include "lzh/testing/lzh_builder.h"
#include "names/paths.h"
#include "tests/support/lzh_encoder.h"
#include "tests/support/lzh_more_encoders.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/symbolic_link.h"

namespace lha {
namespace {

namespace fs = std::filesystem;
using lzh_build::Member;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class Extract : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(m_dir / "work"); }

  std::string archive(const std::vector<Member>& members, bool end_mark = true) {
    const fs::path path = m_dir / "a.lzh";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << lzh_build::archive(members, end_mark);
    return path.string();
  }
  std::string work() const { return (m_dir / "work").string() + "/"; }
  // Every file in the work directory with its contents.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(m_dir / "work")) {
      out[e.path().filename().string()] = fs::is_symlink(e.path()) ? "<link>" : read_file(e.path());
    }
    return out;
  }

  test_support::ScratchDirectory m_scratch{"lha-extract"};
  fs::path m_dir = m_scratch.path();
};

using Files = std::map<std::string, std::string>;

TEST_F(Extract, WritesEveryFileMemberOfEveryLevelUnderItsBaseName) {
  const std::string path = archive({
      {.level = 0, .name = "DIR\\ZERO.TXT", .data = "zero"},
      {.level = 1, .name = "one.txt", .data = "one", .extensions = {{0x02, "sub\xFF"}}},
      {.level = 1, .method = "-lhd-", .extensions = {{0x02, "sub\xFF"}}},
      {.level = 2, .name = "two.txt", .data = "two", .extensions = {{0x00, "cc"}}},
      {.level = 3, .name = "three.txt", .data = "three"},
      {.level = 2, .name = "k.txt", .data = "os-9", .os_id = 'K'},
      {.level = 1, .name = "empty.txt"},
  });
  const ExtractReport report = extract_archive(path, work());
  EXPECT_TRUE(report.ok()) << ::testing::PrintToString(report.problems);
  EXPECT_EQ(report.extracted, 6u);
  EXPECT_EQ(files(), (Files{{"ZERO.TXT", "zero"},
                            {"one.txt", "one"},
                            {"two.txt", "two"},
                            {"three.txt", "three"},
                            {"k.txt", "os-9"},
                            {"empty.txt", ""}}));
}

TEST_F(Extract, NamesThatNameNoFileAreSkippedAndMakeItFail) {
  struct Case {
    std::string name;
  } cases[] = {{""}, {"."}, {".."}, {"dir/"}, {"a\\.."}};
  for (const auto& c : cases) {
    const std::string path =
        archive({{.name = c.name, .data = "bad"}, {.name = "ok.txt", .data = "ok"}});
    const ExtractReport report = extract_archive(path, work());
    EXPECT_FALSE(report.ok()) << c.name;
    EXPECT_EQ(report.extracted, 1u) << c.name;
    EXPECT_EQ(files(), (Files{{"ok.txt", "ok"}})) << c.name;
    fs::remove(m_dir / "work/ok.txt");
  }
}

TEST_F(Extract, ASlashAfterAShiftJisFirstByteNeverReachesTheFileName) {
  // 0x2F is no second byte of any character, and the host takes it for a
  // separator wherever it stands: the member is written under the base name
  // vexlo lists for it, if that is a name without "/", and otherwise skipped.
  const std::string name = "a\x81/b";
  const std::string path = archive({{.name = name, .data = "lead"}});
  const ExtractReport report = extract_archive(path, work());
  const std::string base(names::base_name(name));
  if (base.find('/') == std::string::npos) {
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(files(), (Files{{base, "lead"}}));
  } else {
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(files(), Files{});
  }
  EXPECT_FALSE(fs::exists(m_dir / "work/a\x81"));
}

TEST_F(Extract, HostilePathsLandInTheDirectoryUnderTheirBaseNames) {
  const std::string path = archive({
      {.level = 0, .name = "../../escape0.txt", .data = "0"},
      {.level = 0, .name = "..\\..\\escape1.txt", .data = "1"},
      {.level = 2, .name = "/tmp/escape2.txt", .data = "2"},
      {.level = 3, .name = "C:\\escape3.txt", .data = "3"},
  });
  const ExtractReport report = extract_archive(path, work());
  EXPECT_TRUE(report.ok()) << ::testing::PrintToString(report.problems);
  EXPECT_EQ(
      files(),
      (Files{
          {"escape0.txt", "0"}, {"escape1.txt", "1"}, {"escape2.txt", "2"}, {"escape3.txt", "3"}}));
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), {}), 2) << "only a.lzh and work/";
}

TEST_F(Extract, AMemberThatFailsItsCheckIsNotWritten) {
  const std::string path = archive({
      {.name = "badcrc.txt", .data = "data", .crc = 0x1234, .crc_override = true},
      {.name = "good.txt", .data = "good"},
  });
  const ExtractReport report = extract_archive(path, work());
  EXPECT_FALSE(report.ok());
  EXPECT_EQ(files(), (Files{{"good.txt", "good"}}));
}

TEST_F(Extract, ACutArchiveGivesWhatIsWholeAndFails) {
  std::string bytes = lzh_build::archive(
      {{.name = "whole.txt", .data = "whole"}, {.name = "cut.txt", .data = std::string(100, 'c')}});
  bytes.resize(bytes.size() - 30);
  const fs::path path = m_dir / "a.lzh";
  std::ofstream(path, std::ios::binary) << bytes;
  const ExtractReport report = extract_archive(path.string(), work());
  EXPECT_FALSE(report.ok());
  EXPECT_EQ(files(), (Files{{"whole.txt", "whole"}}));
}

// What is there stays: a file, a link (never written through), and the
// file an earlier member of the same name wrote. Asked to replace, the
// files that were there before are replaced (a link itself), but never
// what an earlier member wrote.
TEST_F(Extract, NothingThereIsReplacedUnlessAskedAndNeverWhatThisRunWrote) {
  const std::vector<Member> members = {{.name = "link.txt", .data = "new link"},
                                       {.name = "old.txt", .data = "new"},
                                       {.name = "sub1/same.txt", .data = "first"},
                                       {.name = "sub2/same.txt", .data = "second"}};
  struct Case {
    platform::ExistingFiles existing;
    Files result;
    std::vector<std::string> problems;
  } cases[] = {
      {platform::ExistingFiles::keep,
       {{"link.txt", "<link>"}, {"old.txt", "old"}, {"same.txt", "first"}},
       {"link.txt is already in " + work() + " and was kept: use an empty work directory",
        "old.txt is already in " + work() + " and was kept: use an empty work directory",
        "member \"sub2/same.txt\": same.txt was written from an earlier member of that name in " +
            work() + ", which was kept"}},
      {platform::ExistingFiles::replace,
       {{"link.txt", "new link"}, {"old.txt", "new"}, {"same.txt", "first"}},
       {"member \"sub2/same.txt\": same.txt was written from an earlier member of that name in " +
        work() + ", which was kept"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "work");
    std::ofstream(m_dir / "outside.txt") << "precious";
    // Where the host makes no links, a file that files() shows as it shows
    // a link stands in: it is kept or replaced all the same.
    if (!test_support::make_symbolic_link(m_dir / "outside.txt", m_dir / "work/link.txt")) {
      std::ofstream(m_dir / "work/link.txt") << "<link>";
    }
    std::ofstream(m_dir / "work/old.txt") << "old";
    const bool unnamed_allowed = c.existing == platform::ExistingFiles::keep;
    MemberOutput::allow_unnamed_files(unnamed_allowed);
    const ExtractReport report = extract_archive(archive(members), work(), c.existing);
    MemberOutput::allow_unnamed_files(true);
    EXPECT_EQ(report.problems, c.problems);
    EXPECT_EQ(files(), c.result);
    EXPECT_EQ(read_file(m_dir / "outside.txt"), "precious");
  }
}

TEST_F(Extract, NoArchiveOrNoDirectoryIsAFailure) {
  EXPECT_FALSE(extract_archive((m_dir / "missing.lzh").string(), work()).ok());
  const std::string path = archive({{.name = "a.txt", .data = "a"}});
  EXPECT_FALSE(extract_archive(path, work() + "missing/").ok());
  EXPECT_FALSE(fs::exists(m_dir / "work/missing"));
}

TEST_F(Extract, AnArchiveOfOnlyItsEndMarkOrDirectoriesSucceedsWithNothing) {
  EXPECT_TRUE(extract_archive(archive({}), work()).ok());
  EXPECT_TRUE(extract_archive(archive({{.method = "-lhd-"},
                                       {.level = 2, .name = "lnk|target", .method = "-lhd-"}}),
                              work())
                  .ok());
  EXPECT_EQ(files(), Files{});
}

}  // namespace
}  // namespace lha

namespace lha {
namespace {

TEST_F(Extract, AMemberNamedLikeTheArchiveNeverReplacesIt) {
  // The archive lies in the directory it is extracted into, as vexlo has it.
  const std::string bytes = lzh_build::archive({{.level = 1, .name = "PACK.LZH", .data = "inner"},
                                                {.level = 1, .name = "ok.txt", .data = "ok"}});
  std::ofstream(m_dir / "work" / "PACK.LZH", std::ios::binary) << bytes;
  const ExtractReport report = extract_archive(work() + "PACK.LZH", work());
  EXPECT_FALSE(report.ok());
  EXPECT_EQ(files(), (Files{{"PACK.LZH", bytes}, {"ok.txt", "ok"}}));
}

}  // namespace
}  // namespace lha

namespace lha {
namespace {

const std::string k_samples = std::string(VEXLO_TEST_DATA) + "/lzh";

// The packed data of the first member of a sample archive, with what its
// header says of it, to be put under headers of other levels and OS ids.
struct Packed {
  std::string bytes;
  std::string method;
  long length = 0;
  std::uint16_t crc = 0;
  std::uint32_t mtime = 0;     // Unix time
  std::uint32_t raw_time = 0;  // the header's own field (DOS time at level 0/1)
};

Packed packed_of(const std::string& sample) {
  const std::string archive = read_file(k_samples + "/" + sample);
  lzh::SpanArchiveBytes bytes(
      {reinterpret_cast<const unsigned char*>(archive.data()), archive.size()});
  lzh::LzhMemberWalk walk(bytes);
  lzh::LzhMember member;
  EXPECT_EQ(walk.next(member), lzh::LzhStep::member) << sample;
  const auto data = read_member_data(bytes, member);
  EXPECT_TRUE(data) << sample;
  if (!data) return {};
  std::uint32_t raw_time = 0;
  for (int i = 3; i >= 0; --i) {
    raw_time = raw_time << 8 | static_cast<unsigned char>(archive[member.header_offset + 15 + i]);
  }
  return {archive.substr(data->offset, data->size),
          member.method,
          static_cast<long>(data->length),
          data->crc,
          member.level <= 1 ? data->mtime : raw_time,
          raw_time};
}

// A member of `level` holding `packed` as it is, under OS id `os_id`, with
// the same time stamp in the level's own form.
Member rewrapped(unsigned level, const std::string& name, const Packed& packed,
                 unsigned char os_id = 'm') {
  return {.level = level,
          .name = name,
          .data = packed.bytes,
          .method = packed.method,
          .os_id = os_id,
          .crc = packed.crc,
          .crc_override = true,
          .timestamp = level <= 1 ? packed.raw_time : packed.mtime,
          .original_size = packed.length};
}

// A stored Macintosh member holding `stream`.
Member stored_mac(unsigned level, const std::string& name, const std::string& stream) {
  return {.level = level,
          .name = name,
          .data = stream,
          .os_id = 'm',
          .timestamp = level <= 1 ? 0x4E2A0000u : dos_time_to_unix(0x4E2A0000u)};
}

TEST_F(Extract, MacintoshMembersAreWrittenWithoutTheirMacBinaryWrapping) {
  // The same text from a Unix archive, without any wrapping.
  ASSERT_TRUE(extract_archive(k_samples + "/unix-level012/h1_lh5.lzh", work()).ok());
  const std::string text = read_file(m_dir / "work/gpl-2");
  fs::remove(m_dir / "work/gpl-2");
  ASSERT_EQ(text.size(), 18092u);
  const Packed mac_lh5 = packed_of("macos-level1/l1_lh5.lzh");
  const Packed dos_lh1 = packed_of("dos-level0-a/lh1.lzh");
  ASSERT_EQ(mac_lh5.length, 18304) << "the MacBinary stream, padded";
  const std::uint32_t stamp = dos_time_to_unix(0x4E2A0000u);
  const std::string data = "the data fork\n";
  const std::string resource = "resource fork";
  using macbinary_build::stream;
  struct Case {
    const char* what;
    Member member;
    std::string file;
  } cases[] = {
      {"lh5, level 1, the real archive's data", rewrapped(1, "gpl-2", mac_lh5), text},
      {"lh5, level 2", rewrapped(2, "gpl-2", mac_lh5), text},
      {"lh0, level 1",
       stored_mac(1, "a.txt",
                  stream({.name = "a.txt", .data = data, .resource = resource, .mtime = stamp})),
       data},
      {"lh0, level 2",
       stored_mac(2, "a.txt",
                  stream({.name = "a.txt", .data = data, .resource = resource, .mtime = stamp})),
       data},
      {"lh0, only a resource fork",
       stored_mac(1, "a.txt", stream({.name = "a.txt", .resource = resource, .mtime = stamp})),
       resource},
      {"lh0, a MacBinary file of another name is kept whole",
       stored_mac(1, "a.bin", stream({.name = "a.txt", .data = data, .mtime = stamp})),
       stream({.name = "a.txt", .data = data, .mtime = stamp})},
      {"lh0, shorter than a MacBinary header", stored_mac(2, "a.txt", "short"), "short"},
      {"lh1, level 1, no MacBinary header", rewrapped(1, "GPL-2", dos_lh1), text},
      {"lh1, level 2, no MacBinary header", rewrapped(2, "GPL-2", dos_lh1), text},
  };
  for (const auto& c : cases) {
    const ExtractReport report = extract_archive(archive({c.member}), work());
    EXPECT_TRUE(report.ok()) << c.what << ": " << ::testing::PrintToString(report.problems);
    const Files got = files();
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got.begin()->first, c.member.name) << c.what;
    EXPECT_EQ(got.begin()->second.size(), c.file.size()) << c.what;
    EXPECT_TRUE(got.begin()->second == c.file) << c.what << ": the bytes differ";
    for (const auto& e : fs::directory_iterator(m_dir / "work")) fs::remove(e.path());
  }
}

TEST_F(Extract, ADamagedMacintoshMemberFailsOverItsWholeStream) {
  const Packed mac_lh5 = packed_of("macos-level1/l1_lh5.lzh");
  const std::uint32_t stamp = dos_time_to_unix(0x4E2A0000u);
  Packed wrong_crc = mac_lh5;
  wrong_crc.crc ^= 1;
  Packed cut = mac_lh5;
  cut.bytes.resize(cut.bytes.size() / 2);
  // Damage only in the padding after the fork: the file would be whole, but
  // the CRC covers everything the decoder decompressed.
  Member padding = stored_mac(
      1, "a.txt", macbinary_build::stream({.name = "a.txt", .data = "fork", .mtime = stamp}));
  padding.crc = lzh_build::crc16(padding.data);
  padding.crc_override = true;
  padding.data.back() = 'x';
  const Member cases[] = {rewrapped(1, "gpl-2", wrong_crc), rewrapped(2, "gpl-2", cut), padding};
  for (const auto& member : cases) {
    const ExtractReport report = extract_archive(archive({member}), work());
    EXPECT_FALSE(report.ok()) << member.name;
    EXPECT_EQ(files(), Files{}) << member.name;
  }
}

TEST_F(Extract, AnArchiveWithoutItsEndMarkIsExtractedWithAWarning) {
  const std::string path = (m_dir / "a.lzh").string();
  std::ofstream(path, std::ios::binary) << lzh_build::archive(
      {{.name = "a.txt", .data = "a"}, {.level = 2, .name = "b.txt", .data = "b"}}, false);
  const ExtractReport report = extract_archive(path, work());
  EXPECT_TRUE(report.ok()) << ::testing::PrintToString(report.problems);
  EXPECT_EQ(report.warnings, std::vector<std::string>{
                                 "the archive ends without its end mark (it may be cut short)"});
  EXPECT_EQ(files(), (Files{{"a.txt", "a"}, {"b.txt", "b"}}));

  const ExtractReport whole = extract_archive(archive({{.name = "c.txt", .data = "c"}}), work());
  EXPECT_TRUE(whole.ok());
  EXPECT_TRUE(whole.warnings.empty()) << "an end mark, no word";
}

TEST_F(Extract, AnEmptyFileIsNoArchive) {
  std::ofstream(m_dir / "empty.lzh", std::ios::binary).flush();
  const ExtractReport report = extract_archive((m_dir / "empty.lzh").string(), work());
  EXPECT_EQ(report.problems, std::vector<std::string>{"the file is empty: it is no archive"});
  EXPECT_EQ(files(), Files{});
}

TEST_F(Extract, AMethodTheLibraryDoesNotKnowFails) {
  const ExtractReport report =
      extract_archive(archive({{.name = "x.txt", .data = "x", .method = "-lhz-"},
                               {.name = "ok.txt", .data = "ok"}}),
                      work());
  EXPECT_FALSE(report.ok());
  EXPECT_EQ(files(), (Files{{"ok.txt", "ok"}}));
}

// A packed size that runs past the archive's end: the bytes that are there
// are decoded, and the member is written when they pass its check; the walk
// stops after it.
TEST_F(Extract, APackedSizePastTheEndStillGivesAWholeMember) {
  const std::string path =
      archive({{.name = "last.txt", .data = "all of it", .packed_delta = 5000}}, false);
  const ExtractReport report = extract_archive(path, work());
  EXPECT_EQ(files(), (Files{{"last.txt", "all of it"}}));
  EXPECT_FALSE(report.ok());
}

// LHARK's "-lh7-" is told by its header alone: a level-1 member with the
// OS id 0x20 is read as LHARK's, any other as the standard one. A damaged
// one is named for how it was read, and nothing of it is written.
TEST_F(Extract, LharksLh7IsToldByItsHeader) {
  const std::string text = "a text that both formats code, a text that both formats code";
  const std::vector<unsigned char> bytes(text.begin(), text.end());
  const auto standard = lzh_encode::compress("-lh7-", bytes);
  const auto lhark = lzh_encode::encode_lhark(lzh_encode::parse_lhark(bytes));
  const Member base{.name = "",
                    .data = "",
                    .method = "-lh7-",
                    .crc = lzh_build::crc16(text),
                    .crc_override = true,
                    .original_size = static_cast<long>(text.size())};
  Member as_lhark = base;
  as_lhark.name = "lhark.txt";
  as_lhark.os_id = 0x20;
  as_lhark.data.assign(lhark.begin(), lhark.end());
  Member as_standard = base;
  as_standard.name = "std.txt";
  as_standard.os_id = 'M';
  as_standard.data.assign(standard->begin(), standard->end());
  Member level2_standard = as_standard;
  level2_standard.level = 2;
  level2_standard.os_id = 0x20;
  level2_standard.name = "std2.txt";
  Member damaged = as_lhark;
  damaged.name = "bad.txt";
  damaged.data = std::string(damaged.data.size(), '\xFF');
  const ExtractReport report =
      extract_archive(archive({as_lhark, as_standard, level2_standard, damaged}), work());
  EXPECT_EQ(report.problems,
            (std::vector<std::string>{"member \"bad.txt\": -lh7- (read as LHARK's: level 1, OS id "
                                      "0x20) data cut short or damaged (0 of " +
                                      std::to_string(text.size()) + " bytes)"}));
  EXPECT_EQ(files(), (Files{{"lhark.txt", text}, {"std.txt", text}, {"std2.txt", text}}));
}

}  // namespace
}  // namespace lha
