// qorvet run as a user runs it: real ray files in a temporary directory,
// the built program as a child process, its output compared byte for byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorvet/testing/ray_files.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/stderr_capture.h"

namespace {

using namespace std::string_literals;
using qorvet::testing::build_ray;
using qorvet::testing::check_line;
using qorvet::testing::k_banner_line;
using qorvet::testing::RayPlan;

struct QorvetCase {
  const char* what;
  std::vector<std::string> args;  // after the program
  std::string printed;            // everything after the banner line
  int status;
};

class QorvetE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir.write("demo.ray", build_ray(RayPlan{m_block, {65535, 65535, 3}}));
    m_dir.write("demo", "not a ray file");
    m_dir.write("sub.d/demo", build_ray(RayPlan{"K\x07\x00"s}));
    m_dir.write("sub.d/demo.ray", "never read");
    m_dir.write("cut.ray", build_ray(RayPlan{m_block}).substr(0, 63 + 10));
    m_dir.write("open.ray", build_ray(RayPlan{"P\x01\x00"
                                              "C"
                                              "AB"s,
                                              {},
                                              6,
                                              ""}));
    std::filesystem::create_directory(m_dir.path() / "folder.ray");
  }

  e2e::ProcessResult run(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{e2e::bin("qorvet")};
    argv.insert(argv.end(), args.begin(), args.end());
    e2e::RunOptions options;
    options.cwd = m_dir.path();
    return e2e::run(argv, options);
  }

  e2e::StreamsResult run_keeping_stderr(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{e2e::bin("qorvet")};
    argv.insert(argv.end(), args.begin(), args.end());
    e2e::RunOptions options;
    options.cwd = m_dir.path();
    return e2e::run_keeping_stderr(argv, options);
  }

  e2e::TempDir m_dir;
  const std::string m_block =
      "P\xC8\x00"s
      "K\x01\x02"s
      "s\x03\x04"s
      "S\x0A\xC8"s
      "I\x01\x02"s
      "C"
      "\x83\x66\x83\x82\0"s
      "R"
      "next.ray\0"s
      "p?\0"s
      "\0"s
      "\x1A\r\n\0"s;
  const std::string m_lines =
      "F:Parameter(200);\r\n"
      "F:Keyboard(1);\r\n"
      "F:StopInkey(3);\r\n"
      "F:SetKey(10,200);\r\n"
      "F:Inkey(1,Address2);\r\n"
      "F:Command(\x83\x66\x83\x82);\r\n"
      "F:Ray(next.ray);\r\n"
      "I don't know this command p?\r\n"
      "I don't know this command \r\n"
      "I don't know this command \x1A\r\n\r\n";
};

TEST_F(QorvetE2e, PrintsExactlyWhatTheFileHolds) {
  const QorvetCase cases[] = {
      {"no argument", {}, qorvet::testing::k_usage_line, 0},
      {"name completed", {"demo"}, check_line("demo") + m_lines, 0},
      {"name as typed", {"demo.ray", "ignored"}, check_line("demo.ray") + m_lines, 0},
      {"final dot reused", {"demo."}, check_line("demo.") + m_lines, 0},
      {"dot only in a directory",
       {"sub.d/demo"},
       check_line("sub.d/demo") + "F:Keyboard(7);\r\n",
       0},
      {"missing file", {"gone"}, "gone.ray" + qorvet::testing::k_cannot_open_tail, 1},
      {"directory", {"folder"}, "folder.ray" + qorvet::testing::k_cannot_open_tail, 1},
      {"file cut short",
       {"cut"},
       check_line("cut") + "F:Parameter(200);\r\nF:Keyboard(1);\r\nF:StopInkey(3);\r\n" +
           qorvet::testing::k_file_ends_early_line,
       1},
      {"text without its nul",
       {"open"},
       check_line("open") + "F:Parameter(1);\r\n" + qorvet::testing::record_cut_line(3),
       1},
  };
  for (const auto& c : cases) {
    const e2e::ProcessResult result = run(c.args);
    EXPECT_EQ(result.out, k_banner_line + c.printed) << c.what;
    EXPECT_EQ(result.status, c.status) << c.what;
  }
}

// A reason on standard error where standard output gives none, and nothing
// there when all went well or standard output already says why.
TEST_F(QorvetE2e, TheReasonAFileDoesNotOpenIsOnStandardError) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"missing file",
       {"gone"},
       "qorvet: cannot open the ray file gone.ray: No such file or directory\n"},
      {"directory", {"folder"}, "qorvet: cannot open the ray file folder.ray: it is a directory\n"},
      {"listed", {"demo"}, ""},
      {"file cut short", {"cut"}, ""},
      {"no argument", {}, ""},
  };
  for (const auto& c : cases) {
    const e2e::StreamsResult r = run_keeping_stderr(c.args);
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.out, run(c.args).out) << c.what << ": standard output as before";
  }
}

TEST_F(QorvetE2e, HelpVersionAndAFileNamedHelp) {
  const e2e::StreamsResult help = run_keeping_stderr({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: qorvet FILE[.ray]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
  EXPECT_EQ(help.err, "");

  const e2e::StreamsResult version = run_keeping_stderr({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("qorvet 1.", 0), 0u) << version.out;
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << "one line";

  m_dir.write("--help", build_ray(RayPlan{"K\x07\x00"s}));
  const e2e::ProcessResult file = run({"./--help"});
  EXPECT_EQ(file.out, k_banner_line + check_line("./--help") + "F:Keyboard(7);\r\n");
  EXPECT_EQ(file.status, 0);
}

TEST_F(QorvetE2e, ChangesNoFile) {
  const std::string before = e2e::read_file(m_dir.path() / "demo.ray");
  run({"demo"});
  EXPECT_EQ(e2e::read_file(m_dir.path() / "demo.ray"), before);
  EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "gone.ray"));
  run({"gone"});
  EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "gone.ray"));
}

}  // namespace
