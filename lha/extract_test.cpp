#include "lha/extract.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "lha/testing/lzh_builder.h"
#include "opener/paths.h"

namespace vexlo::lha {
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
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("lha-extract-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "work");
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string archive(const std::vector<Member>& members) {
    const fs::path path = m_dir / "a.lzh";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << lzh_build::archive(members);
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

  fs::path m_dir;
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
  const std::string base(base_name(name));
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

TEST_F(Extract, ExistingFilesAreReplacedAndLinksNotFollowed) {
  std::ofstream(m_dir / "outside.txt") << "precious";
  fs::create_symlink(m_dir / "outside.txt", m_dir / "work/link.txt");
  std::ofstream(m_dir / "work/old.txt") << "old";
  const std::string path =
      archive({{.name = "link.txt", .data = "new link"}, {.name = "old.txt", .data = "new"}});
  EXPECT_TRUE(extract_archive(path, work()).ok());
  EXPECT_EQ(files(), (Files{{"link.txt", "new link"}, {"old.txt", "new"}}));
  EXPECT_EQ(read_file(m_dir / "outside.txt"), "precious");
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
}  // namespace vexlo::lha

namespace vexlo::lha {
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
}  // namespace vexlo::lha
