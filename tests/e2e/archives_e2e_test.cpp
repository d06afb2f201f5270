// vexlo with the project's own lha on PATH, over every sample archive: the
// members it lists are exactly the archive's file members, and each one is
// in the work directory when its command runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lzh/testing/expected_members.h"
#include "lzh/testing/lzh_builder.h"
#include "tests/e2e/carried_text.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/stderr_capture.h"
#include "vexlo/testing/ish_lines.h"

namespace e2e {
namespace {

using vexlo::testing::ish_header_line;

const std::string k_samples = std::string(VEXLO_TEST_DATA) + "/lzh";

std::string base_of(const std::string& name) {
  const auto cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

TEST(ArchivesThroughVexlo, EveryMemberIsListedAndExtracted) {
  const auto expected = lzh_samples::load_expected_members(k_samples + "/expected-members.json");
  ASSERT_TRUE(expected);
  for (const auto& [archive, members] : *expected) {
    SCOPED_TRACE(archive);
    TempDir root;
    Standins standins(root.path() / "bin");
    standins.install("ish");
    // "show" checks nothing itself; the test looks at the work directory
    // through the list of calls and the files left (policy 0 keeps them).
    standins.install("show");
    fs::create_symlink(bin("lha"), standins.dir() / "lha");
    const std::string program = install_vexlo(root.path() / "prog", "<******-->??? show $FILE$\n");
    fs::create_directories(root.path() / "work");
    // The decoder stand-in puts the archive in place during the run.
    const fs::path staged = root.write("stage/PACK.LZH", read_file(fs::path(k_samples) / archive));
    standins.script_put("ish", {{staged.string(), (root.path() / "work/PACK.LZH").string()}});
    root.write("log.txt", ish_header_line("PACK", "LZH") + "\r\n");

    const ProcessResult r = run({program, "log.txt", "work/"}, {root.path(), "", standins.env()});

    std::vector<std::string> shown;
    for (const auto& call : standins.calls()) {
      if (call.name != "show") continue;
      // The command tail has no quoting: a name with blanks arrives as words.
      std::string joined;
      for (std::size_t i = 1; i < call.argv.size(); ++i)
        joined += (i > 1 ? " " : "") + call.argv[i];
      shown.push_back(joined);
    }
    std::vector<std::string> wanted;
    for (const auto& member : members) wanted.push_back("work/" + base_of(member));
    if (members.empty()) {
      EXPECT_EQ(shown, std::vector<std::string>{"work/PACK.LZH"}) << "the archive's entry stays";
      continue;
    }
    if (archive == "regression/truncated.lzh") {
      EXPECT_EQ(r.status, shown.empty() ? 0x18 : 0x10) << "the archiver reports the damaged member";
      EXPECT_TRUE(fs::exists(root.path() / "work/PACK.LZH")) << "not fully extracted: kept";
      EXPECT_LT(shown.size(), wanted.size()) << "the damaged member was not written: no command";
      for (const auto& path : shown) {
        EXPECT_NE(std::find(wanted.begin(), wanted.end(), path), wanted.end()) << path;
      }
      continue;
    }
    EXPECT_EQ(shown, wanted);
    // Two members of one base name: the second is not written over the
    // first, so the archive is not fully extracted and stays.
    std::set<std::string> bases;
    bool repeated = false;
    for (const auto& member : members) repeated = !bases.insert(base_of(member)).second || repeated;
    EXPECT_EQ(fs::exists(root.path() / "work/PACK.LZH"), repeated)
        << "the archive is deleted once read in full";
    EXPECT_EQ(r.status, repeated ? 0x10 : 0x00);
    for (const auto& member : members) {
      EXPECT_TRUE(fs::is_regular_file(root.path() / "work" / base_of(member))) << member;
    }
  }
}

// A log carrying hundreds of tiny archives, through the real ish and lha:
// every archive is expanded and deleted, every member gets its command in
// log order; the one member that an earlier archive already wrote is
// told as left out, its archive kept, status 0x10.
TEST(ArchivesThroughVexlo, HundredsOfTinyArchivesAreAllHandled) {
  TempDir root;
  Standins standins(root.path() / "bin");
  standins.install("show");
  fs::create_symlink(bin("ish"), standins.dir() / "ish");
  fs::create_symlink(bin("lha"), standins.dir() / "lha");
  const std::string program = install_vexlo(root.path() / "prog", "<******-->??? show $FILE$\n");
  constexpr int k_archives = 200;
  std::vector<std::string> archives;
  std::vector<std::string> wanted;
  for (int i = 0; i < k_archives; ++i) {
    const std::string number = std::to_string(10000 + i).substr(1);
    const std::string member = "M" + number + ".TXT";
    archives.push_back("A" + number + ".LZH");
    // The last archive holds the first one's member too.
    std::vector<lzh_build::Member> members{{.name = member, .data = "member " + number}};
    if (i == k_archives - 1) members.push_back({.name = "M0000.TXT", .data = "again"});
    root.write("src/" + archives.back(), lzh_build::archive(members));
    wanted.push_back("work/" + member);
  }
  root.write("log.txt", encoded(root.path() / "src", archives));
  fs::create_directories(root.path() / "work");

  const StreamsResult r =
      run_keeping_stderr({program, "log.txt", "work/"}, {root.path(), "", standins.env()});

  EXPECT_EQ(r.status, 0x10) << r.err;
  std::vector<std::string> shown;
  for (const auto& call : standins.calls()) {
    if (call.name == "show" && call.argv.size() == 2) shown.push_back(call.argv[1]);
  }
  EXPECT_EQ(shown, wanted) << "each member once, the one left out not at all";
  EXPECT_EQ(read_file(root.path() / "work/M0000.TXT"), "member 0000");
  const std::string last = archives.back();
  for (const std::string& archive : archives) {
    EXPECT_EQ(fs::exists(root.path() / "work" / archive), archive == last) << archive;
  }
  // vexlo's own lines: the member left out and the archive kept, no more.
  std::vector<std::string> own;
  for (const std::string& line : lines_of(r.err)) {
    if (line.rfind("vexlo: ", 0) == 0) own.push_back(line);
  }
  ASSERT_EQ(own.size(), 2u) << r.err;
  EXPECT_NE(own[0].find("M0000.TXT"), std::string::npos) << own[0];
  EXPECT_NE(own[1].find(last), std::string::npos) << own[1];
}

}  // namespace
}  // namespace e2e
