#include "qorvet/qorvet_run.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "qorvet/messages.h"
#include "qorvet/testing/fakes.h"
#include "qorvet/testing/ray_files.h"
#include "qorvet/usage_text.h"
#include "tests/support/failing_allocator.h"

namespace qorvet {
namespace {

using namespace std::string_literals;
using testing::build_ray;
using testing::check_line;
using testing::ray_with_block;
using testing::RayPlan;

struct Run {
  std::string output;
  int status = -1;
  std::vector<std::string> opened;
  std::vector<std::string> reports;
};

Run run(std::vector<const char*> typed, std::map<std::string, std::string> files) {
  std::vector<const char*> args{"qorvet"};
  args.insert(args.end(), typed.begin(), typed.end());
  testing::FakeRayFiles fake_files;
  fake_files.files = std::move(files);
  testing::FakeConsole console;
  Run result;
  result.status = run_qorvet(args, fake_files, console);
  result.output = console.output;
  result.opened = fake_files.opened;
  result.reports = console.reports;
  return result;
}

struct RunCase {
  const char* what;
  std::vector<const char*> args;  // after the program name
  std::map<std::string, std::string> files;
  std::string printed;  // everything after the banner line
  int status;
  std::vector<std::string> opened;
};

// A ray file "demo.ray" holding `block`, typed as "demo".
RunCase listing(const char* what, std::string block, std::string lines, int status = 0) {
  return {what,   {"demo"},    {{"demo.ray", ray_with_block(block)}}, check_line("demo") + lines,
          status, {"demo.ray"}};
}

void expect_runs(const std::vector<RunCase>& cases) {
  for (const auto& c : cases) {
    const auto r = run(c.args, c.files);
    EXPECT_EQ(r.output, testing::k_banner_line + c.printed) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.opened, c.opened) << c.what;
  }
}

TEST(RunQorvet, PrintsEveryKindOfRecord) {
  expect_runs({
      listing("parameter", "P\x05\x00"s, "F:Parameter(5);\r\n"),
      listing("parameter 200 is unsigned", "P\xC8\xFF"s, "F:Parameter(200);\r\n"),
      listing("keyboard, byte 2 unread", "K\x00\xFF"s, "F:Keyboard(0);\r\n"),
      listing("stop inkey 255", "s\xFF\x01"s, "F:StopInkey(255);\r\n"),
      listing("set key 10,200", "S\x0A\xC8"s, "F:SetKey(10,200);\r\n"),
      listing("inkey", "I\x01\x02"s, "F:Inkey(1,Address2);\r\n"),
      listing("inkey 255,128", "I\xFF\x80"s, "F:Inkey(255,Address128);\r\n"),
      listing("command",
              "C"
              "ABC\0"s
              "P\x01\x00"s,
              "F:Command(ABC);\r\nF:Parameter(1);\r\n"),
      listing("command without text", "C\0"s, "F:Command();\r\n"),
      listing("ray with shift-jis text", "R\x83\x66\x83\x82.ray\0"s,
              "F:Ray(\x83\x66\x83\x82.ray);\r\n"),
      listing("unknown code",
              "Xyz\0"s
              "K\x03\x00"s,
              "I don't know this command Xyz\r\nF:Keyboard(3);\r\n"),
      listing("nul code is one byte", "\0P\x01\x02"s,
              "I don't know this command \r\nF:Parameter(1);\r\n"),
      listing("nul code at the end", "\0"s, "I don't know this command \r\n"),
      listing("lower-case p is unknown",
              "p\x05\0"s
              "s\x09\x00"s,
              "I don't know this command p\x05\r\nF:StopInkey(9);\r\n"),
      listing("lower-case c is unknown", "cABC\0"s, "I don't know this command cABC\r\n"),
      listing("0x1A and CR are data",
              "C\x1A\r\n\x1A\0"s
              "P\x1A\r"s,
              "F:Command(\x1A\r\n\x1A);\r\nF:Parameter(26);\r\n"),
      listing("operand bytes that look like codes",
              "S\x43\x00"s
              "I\x00\x50"s,
              "F:SetKey(67,0);\r\nF:Inkey(0,Address80);\r\n"),
      listing("empty block", "", ""),
  });
}

TEST(RunQorvet, PassesOverTheSectionsByTheirLengths) {
  const std::string block =
      "P\x01\x00"s
      "R"
      "x\0"s;
  const std::string lines = "F:Parameter(1);\r\nF:Ray(x);\r\n";
  RayPlan over_64k{block, {65535, 65535, 1, 0, 2, 3, 65535}};
  RayPlan each{block, {1, 2, 3, 4, 5, 6, 7}};
  RayPlan declared_short{
      "K\x02\x00"s
      "K\x03\x00"s,
      {},
      3};
  RayPlan declared_zero{"P\x01\x00"s, {9}, 0};
  expect_runs({
      {"lengths past 65535",
       {"big"},
       {{"big.ray", build_ray(over_64k)}},
       check_line("big") + lines,
       0,
       {"big.ray"}},
      {"every section",
       {"each"},
       {{"each.ray", build_ray(each)}},
       check_line("each") + lines,
       0,
       {"each.ray"}},
      {"nothing after the block",
       {"short"},
       {{"short.ray", build_ray(declared_short)}},
       check_line("short") + "F:Keyboard(2);\r\n",
       0,
       {"short.ray"}},
      {"block length 0",
       {"zero"},
       {{"zero.ray", build_ray(declared_zero)}},
       check_line("zero"),
       0,
       {"zero.ray"}},
  });
}

TEST(RunQorvet, CompletesTheNameAndShowsItAsTyped) {
  const std::string ray = ray_with_block("P\x05\x00"s);
  const std::string other = ray_with_block("K\x06\x00"s);
  const std::string five = "F:Parameter(5);\r\n";
  expect_runs({
      {"bare name",
       {"demo"},
       {{"demo.ray", ray}, {"demo", other}},
       check_line("demo") + five,
       0,
       {"demo.ray"}},
      {"own extension",
       {"demo.dat"},
       {{"demo.dat", ray}, {"demo.dat.ray", other}},
       check_line("demo.dat") + five,
       0,
       {"demo.dat"}},
      {"dot only in a directory",
       {"../data.d/demo"},
       {{"../data.d/demo", ray}, {"../data.d/demo.ray", other}},
       check_line("../data.d/demo") + five,
       0,
       {"../data.d/demo"}},
      {"final dot",
       {"demo."},
       {{"demo.ray", ray}, {"demo..ray", other}},
       check_line("demo.") + five,
       0,
       {"demo.ray"}},
      {"further arguments ignored",
       {"demo", "other", "third"},
       {{"demo.ray", ray}},
       check_line("demo") + five,
       0,
       {"demo.ray"}},
  });
}

TEST(RunQorvet, UsageAndOpenFailures) {
  expect_runs({
      {"no argument", {}, {{"demo.ray", ray_with_block("")}}, testing::k_usage_line, 0, {}},
      {"missing file named as completed",
       {"demo"},
       {{"demo", ray_with_block("")}},
       "demo.ray" + testing::k_cannot_open_tail,
       1,
       {"demo.ray"}},
      {"missing file with an extension",
       {"gone.dat"},
       {},
       "gone.dat" + testing::k_cannot_open_tail,
       1,
       {"gone.dat"}},
      {"missing after a directory with a dot",
       {"v1.2/demo"},
       {{"v1.2/demo.ray", ""}},
       "v1.2/demo" + testing::k_cannot_open_tail,
       1,
       {"v1.2/demo"}},
  });
}

TEST(RunQorvet, ListsWhatIsCompleteOfAFileCutShort) {
  const std::string block =
      "P\x01\x00"s
      "CAB\0"s
      "K\x02\x00"s;
  const std::string whole = build_ray(RayPlan{block, {4, 0, 0, 0, 0, 0, 2}});
  const std::size_t block_start = 63 + 6;
  const std::string ends = testing::k_file_ends_early_line;
  expect_runs({
      {"empty file", {"e"}, {{"e.ray", ""}}, check_line("e") + ends, 1, {"e.ray"}},
      {"inside the header",
       {"h"},
       {{"h.ray", whole.substr(0, 40)}},
       check_line("h") + ends,
       1,
       {"h.ray"}},
      {"inside the sections",
       {"s"},
       {{"s.ray", whole.substr(0, block_start - 1)}},
       check_line("s") + ends,
       1,
       {"s.ray"}},
      {"at the start of the block",
       {"b"},
       {{"b.ray", whole.substr(0, block_start)}},
       check_line("b") + ends,
       1,
       {"b.ray"}},
      {"inside a text",
       {"t"},
       {{"t.ray", whole.substr(0, block_start + 5)}},
       check_line("t") + "F:Parameter(1);\r\n" + ends,
       1,
       {"t.ray"}},
      {"inside the last 3-byte record",
       {"k"},
       {{"k.ray", whole.substr(0, block_start + 9)}},
       check_line("k") + "F:Parameter(1);\r\nF:Command(AB);\r\n" + ends,
       1,
       {"k.ray"}},
  });
}

TEST(RunQorvet, StopsAtARecordThatRunsPastTheBlock) {
  auto cut = [](const char* what, std::string block, std::uint16_t length, std::string lines) {
    RayPlan plan{std::move(block), {}, length, std::string("\0\0\0", 3)};
    return RunCase{what, {"cut"},    {{"cut.ray", build_ray(plan)}}, check_line("cut") + lines,
                   1,    {"cut.ray"}};
  };
  expect_runs({
      cut("3-byte form with one byte", "P\x01\x00P\x02\x00"s, 4,
          "F:Parameter(1);\r\n" + testing::record_cut_line(3)),
      cut("3-byte form with two bytes", "S\x01\x02S\x03\x04"s, 5,
          "F:SetKey(1,2);\r\n" + testing::record_cut_line(3)),
      cut("text without its nul", "CABC\0"s, 4, testing::record_cut_line(0)),
      cut("unknown code without its nul", "I\x01\x02zz\0"s, 5,
          "F:Inkey(1,Address2);\r\n" + testing::record_cut_line(3)),
  });
}

// --help and --version as the only argument print their text alone and
// open nothing; anywhere else, or as "./--help", they name a file (the
// "." of "./" already counts as an extension).
TEST(RunQorvet, HelpAndVersion) {
  const auto help = run({"--help"}, {});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("usage: qorvet FILE[.ray]\n", 0), 0u) << help.output;
  EXPECT_NE(help.output.find("Exit status:"), std::string::npos);
  EXPECT_TRUE(help.opened.empty());

  const auto version = run({"--version"}, {});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("qorvet ", 0), 0u);
  EXPECT_EQ(version.output.back(), '\n');
  EXPECT_EQ(version.output.find('\n'), version.output.size() - 1) << "one line";
  EXPECT_TRUE(version.opened.empty());

  struct Case {
    std::vector<const char*> args;
    std::vector<std::string> opened;
  };
  for (const Case& c : {Case{{"./--help"}, {"./--help"}}, Case{{"--help", "x"}, {"--help.ray"}},
                        Case{{"--HELP"}, {"--HELP.ray"}}, Case{{"-h"}, {"-h.ray"}}}) {
    const auto r = run(c.args, {});
    EXPECT_EQ(r.opened, c.opened) << c.args[0];
    EXPECT_EQ(r.status, 1) << c.args[0];
  }
}

// The --help text of each host shows how its users reach a file named
// "--help" and where the manual is.
TEST(RunQorvet, HelpShowsTheFormsOfTheHost) {
  const std::vector<const char*> args = {"qorvet", "--help"};
  const std::string posix = info_text(args, platform::k_posix_help_forms).value_or("");
  const std::string windows = info_text(args, platform::k_windows_help_forms).value_or("");
  EXPECT_NE(posix.find("reachable as ./--help."), std::string::npos) << posix;
  EXPECT_NE(windows.find("reachable as .\\--help."), std::string::npos) << windows;
  EXPECT_EQ(posix.substr(posix.rfind("See ")), "See the manual page qorvet(1).\n");
  EXPECT_EQ(windows.substr(windows.rfind("See ")), "See README.TXT beside qorvet.exe.\n");
}

// A file that does not open: the message on standard output, and the
// reason on standard error; the status is the same.
TEST(RunQorvet, AFileThatDoesNotOpenIsReportedWithTheReason) {
  const auto r = run({"missing"}, {});
  EXPECT_EQ(r.output,
            testing::k_banner_line + "missing.ray" + std::string(msg::k_cannot_open) + "\r\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.reports, (std::vector<std::string>{
                           "cannot open the ray file missing.ray: No such file or directory"}));
  EXPECT_TRUE(run({"demo"}, {{"demo.ray", ray_with_block("")}}).reports.empty())
      << "no report when all went well";
}

// Whatever allocation fails, the run ends with the memory message and
// status 1 after the lines it had already printed.
TEST(RunQorvet, RunningOutOfMemoryAtAnyPoint) {
  const std::string ray = ray_with_block(
      "P\x05\x00"s
      "C"
      "ABC\0"s);
  const std::string listed = check_line("demo") + "F:Parameter(5);\r\nF:Command(ABC);\r\n";
  const std::string before_open = testing::k_banner_line + testing::k_no_memory_line;
  const std::string after_check =
      testing::k_banner_line + check_line("demo") + testing::k_no_memory_line;
  const char* const args[] = {"qorvet", "demo"};
  bool finished = false;
  for (long allowed = 0; allowed < 1000 && !finished; ++allowed) {
    testing::FakeRayFiles files;
    files.files["demo.ray"] = ray;
    testing::FakeConsole console;
    int status;
    {
      test_support::AllocationFailure fail(allowed);
      status = run_qorvet(args, files, console);
    }
    if (status == 0) {
      EXPECT_EQ(console.output, testing::k_banner_line + listed);
      finished = true;
    } else {
      EXPECT_EQ(status, 1) << allowed;
      EXPECT_TRUE(console.output == before_open || console.output == after_check)
          << allowed << ": " << console.output;
    }
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace qorvet
