// vexlo run as a user runs it: a copy of the program with its configuration
// beside it, a log and a work directory in a temporary directory, and
// stand-ins for "ish", "lha" and the configured commands on PATH.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "tests/e2e/harness.h"
#include "vexlo/testing/ish_lines.h"

namespace e2e {
namespace {

using vexlo::testing::ish_header_line;

// "( ･･)/使い方 vexlo.exe <ログファイル名> <作業ディレクトリ>"
const std::string k_usage =
    "( \xA5\xA5)/\x8E\x67\x82\xA2\x95\xFB vexlo.exe <\x83\x8D\x83\x4F\x83\x74\x83\x40\x83\x43"
    "\x83\x8B\x96\xBC> <\x8D\xEC\x8B\xC6\x83\x66\x83\x42\x83\x8C\x83\x4E\x83\x67\x83\x8A>\r\n";
// "ファイルがありません(;_;)"
const std::string k_no_file =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1(;_;)\r\n";
// "オプション設定が違う"
const std::string k_bad_option =
    "\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x90\xDD\x92\xE8\x82\xAA\x88\xE1\x82\xA4\r\n";
// "ISHはありませんよ(･_･)/"
const std::string k_no_ish =
    "ISH\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x82\xE6(\xA5_\xA5)/\r\n";

class Vexlo : public ::testing::Test {
 protected:
  Vexlo() : standins(root.path() / "bin") {
    fs::create_directories(root.path() / "work");
    for (const char* name : {"ish", "lha", "show", "keep", "view"}) standins.install(name);
  }

  void configure(const char* cfg) { program = install_vexlo(root.path() / "prog", cfg); }
  void log(const std::string& text) { root.write("log.txt", text); }
  // A file that the "ish" stand-in restores into the work directory during
  // the run (staged beside it until then).
  void carried(const std::string& name, const std::string& bytes = "data") {
    const fs::path staged = root.write("stage/" + std::to_string(m_puts.size()), bytes);
    m_puts.emplace_back(staged.string(), (root.path() / "work" / name).string());
    standins.script_put("ish", m_puts);
  }
  bool in_work(const std::string& name) const { return fs::exists(root.path() / "work" / name); }
  // Relative to the directory vexlo runs in: the command tail of a DOS
  // program holds at most 126 characters, so paths are kept short.
  std::string work() const { return "work/"; }
  std::string log_path() const { return "log.txt"; }

  ProcessResult vexlo(std::vector<std::string> args = {}, std::string input = {}) {
    if (args.empty()) args = {log_path(), work()};
    args.insert(args.begin(), program);
    RunOptions options;
    options.cwd = root.path();
    options.env = standins.env();
    options.input = std::move(input);
    return run(args, options);
  }

  // The argument vectors of the calls, with argv[0] replaced by the name.
  std::vector<std::vector<std::string>> calls() const {
    std::vector<std::vector<std::string>> result;
    for (auto call : standins.calls()) {
      call.argv[0] = call.name;
      result.push_back(call.argv);
    }
    return result;
  }

  TempDir root;
  Standins standins;
  std::string program;
  std::vector<std::pair<std::string, std::string>> m_puts;
};

TEST_F(Vexlo, WrongArgumentCountsShowTheUsage) {
  configure("txt show $FILE$\n");
  for (const auto& args : {std::vector<std::string>{program}, {program, "a", "b", "c"}}) {
    const ProcessResult r = run(args, {root.path(), "", standins.env()});
    EXPECT_EQ(r.out, k_banner + k_usage);
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_TRUE(calls().empty());
}

TEST_F(Vexlo, MissingConfigurationFile) {
  configure(nullptr);
  const ProcessResult r = vexlo();
  EXPECT_EQ(r.out, k_banner + (root.path() / "prog" / "vexlo.cfg").string() + k_no_file);
  EXPECT_EQ(r.status, 0x09);
}

TEST_F(Vexlo, ConfigurationWithoutRules) {
  configure("# nothing but comments\n#txt show $FILE$\n");
  const ProcessResult r = vexlo();
  EXPECT_EQ(r.out, k_banner);
  EXPECT_EQ(r.status, 0x09);
}

TEST_F(Vexlo, OptionErrorBeforeAnyRule) {
  configure("<*******>>txt show $FILE$\ntxt show $FILE$\n");
  const ProcessResult r = vexlo();
  EXPECT_EQ(r.out, k_banner + k_bad_option);
  EXPECT_EQ(r.status, 0x29);
}

TEST_F(Vexlo, BinaryBytesInTheConfigurationAreRulesThatNeverMatch) {
  std::string cfg(std::string("\0\xFF\x81\n", 4) + std::string(5000, 'x') +
                  "\n\x1A txt show $FILE$\n");
  program = install_vexlo(root.path() / "prog", nullptr);
  root.write("prog/vexlo.cfg", cfg);
  log(ish_header_line("A", "TXT") + "\r\n");
  carried("A.TXT");
  const ProcessResult r = vexlo();
  EXPECT_EQ(r.status, 0x08) << "rules read, none fits";
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(Vexlo, DecoderArgumentVectorsAndStageTwoEnds) {
  configure("txt show $FILE$\n");
  log("no header lines here\r\n");
  ProcessResult r = vexlo();
  EXPECT_EQ(r.out, k_banner + k_no_ish);
  EXPECT_EQ(r.status, 0x0A);
  r = vexlo({log_path()});
  EXPECT_EQ(r.status, 0x0A);
  EXPECT_EQ(calls(), (std::vector<std::vector<std::string>>{
                         {"ish", log_path(), "/m", work(), "/?", work(), "/*", work()},
                         {"ish", log_path(), "/m"}}));
  standins.script_exits("ish", {"1"});
  EXPECT_EQ(vexlo().status, 0x1A);
  standins.script_exits("ish", {"0"});
  EXPECT_EQ(vexlo({"missing.log", work()}).status, 0x4A);
}

TEST_F(Vexlo, ExitCodesUnderEveryDeletionPolicy) {
  // One rule per policy and exit code. The log's 8.3 names have three
  // characters of extension, so file F.<policy><letter> has the rule of that
  // policy whose command exits with 0 (a), 1 (b) or 200 (c).
  const char* fields[] = {"<******-->", "<******+->", "<******-+>", "<******++>"};
  const int codes[] = {0, 1, 200};
  std::string cfg;
  std::string log_text = "chat line\r\n";
  for (int policy = 0; policy < 4; ++policy) {
    for (int i = 0; i < 3; ++i) {
      const std::string extension = std::to_string(policy) + "abc"[i];
      cfg += std::string(fields[policy]) + extension + " exit" + std::to_string(codes[i]) +
             " $FILE$\n";
      log_text += ish_header_line("F", extension) + "\r\n";
      carried("F." + extension);
    }
  }
  configure(cfg.c_str());
  log(log_text);
  for (const int code : codes) {
    const std::string name = "exit" + std::to_string(code);
    standins.install(name);
    standins.script_exits(name, {std::to_string(code)});
  }
  const ProcessResult r = vexlo();
  EXPECT_EQ(r.status, 0x00) << "exit code 0 is a success";
  EXPECT_EQ(r.out, k_banner);
  EXPECT_EQ(calls().size(), 13u);
  // Deleted: exit code 0 under policies 2 and 3, and exit code 1 under 3.
  const std::set<std::string> deleted = {"F.2a", "F.3a", "F.3b"};
  for (int policy = 0; policy < 4; ++policy) {
    for (int i = 0; i < 3; ++i) {
      const std::string name = "F." + std::to_string(policy) + "abc"[i];
      EXPECT_EQ(in_work(name), deleted.count(name) == 0) << name;
    }
  }
}

TEST_F(Vexlo, ExitCodeOneIsASuccessOnlyUnderPolicyThree) {
  configure("<******++>a3 exit1 $FILE$\n");
  log(ish_header_line("F", "A3") + "\r\n");
  carried("F.A3");
  standins.install("exit1");
  standins.script_exits("exit1", {"1"});
  EXPECT_EQ(vexlo().status, 0x00);
  configure("a2 exit1 $FILE$\n<******++>a3 exit200 $FILE$\n");
  log(ish_header_line("F", "A2") + "\r\n" + ish_header_line("F", "A3") + "\r\n");
  carried("F.A2");
  carried("F.A3");
  standins.install("exit200");
  standins.script_exits("exit200", {"200"});
  EXPECT_EQ(vexlo().status, 0x08) << "1 under policy 2 and 200 under policy 3 are no success";
  EXPECT_TRUE(in_work("F.A2") && in_work("F.A3"));
}

TEST_F(Vexlo, NoSuccessAndCommandsThatCannotStart) {
  configure("txt missing-program $FILE$\ndoc\n<-*******>bin show $FILE$\n");
  log(ish_header_line("A", "TXT") + "\n" + ish_header_line("B", "DOC") + "\n" +
      ish_header_line("C", "BIN") + "\n");
  for (const char* name : {"A.TXT", "B.DOC", "C.BIN"}) carried(name);
  const ProcessResult r = vexlo();
  EXPECT_EQ(r.status, 0x08);
  EXPECT_EQ(calls().size(), 1u) << "only the decoder started";
  EXPECT_TRUE(in_work("A.TXT") && in_work("B.DOC") && in_work("C.BIN"));
}

TEST_F(Vexlo, ReplaceModeEndsWithTheCommandsCode) {
  configure("<**-*****>txt show $FILE$\n");
  log(ish_header_line("A", "TXT") + "\n" + ish_header_line("B", "TXT") + "\n");
  carried("A.TXT");
  carried("B.TXT");
  standins.script_exits("show", {"7"});
  const ProcessResult r = vexlo();
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(calls().size(), 2u) << "nothing after the replacing command";
  EXPECT_TRUE(in_work("A.TXT")) << "no clean-up";
}

TEST_F(Vexlo, FilePlaceholderForms) {
  configure(
      "txt show $FILE$ $FILE$xyz x$FILE$ $file$\n"
      "<*-******>doc show $FILE$\n");
  log(ish_header_line("A", "TXT") + "\n" + ish_header_line("B", "DOC") + "\n");
  carried("A.TXT");
  carried("B.DOC");
  vexlo();
  const auto c = calls();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[1], (std::vector<std::string>{"show", work() + "A.TXT", work() + "A.TXT", "x$FILE$",
                                            "$file$"}));
  EXPECT_EQ(c[2], (std::vector<std::string>{"show", work() + "B"}));
}

TEST_F(Vexlo, CtrlCOnInputEndsAtTheNextPoll) {
  configure("txt show $FILE$\n");
  log(ish_header_line("A", "TXT") + "\n" + ish_header_line("B", "TXT") + "\n" +
      ish_header_line("C", "TXT") + "\n");
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) carried(name);
  // One key is dropped at A's poll, the Ctrl-C ends the run at B's.
  const ProcessResult r = vexlo({}, std::string("x\x03", 2));
  EXPECT_EQ(r.status, 0x00);
  EXPECT_EQ(calls().size(), 2u);
  EXPECT_TRUE(in_work("A.TXT")) << "no clean-up after Ctrl-C";
}

TEST_F(Vexlo, HitAnyKeyConsumesOneByteAndTakesCtrlCAsAKey) {
  configure("<*****+**>txt show $FILE$\n");
  log(ish_header_line("A", "TXT") + "\n" + ish_header_line("B", "TXT") + "\n");
  carried("A.TXT");
  carried("B.TXT");
  // A's poll drops 'a', A's key wait takes the Ctrl-C, B's poll drops 'b',
  // B's key wait meets the end of input and returns.
  const ProcessResult r = vexlo({}, std::string("a\x03"
                                                "b",
                                                3));
  EXPECT_EQ(r.status, 0x00);
  EXPECT_EQ(r.out, k_banner + "Hit Any Key\r\nHit Any Key\r\n");
  EXPECT_EQ(calls().size(), 3u);
}

TEST_F(Vexlo, InstructionFileSwitchesToTheSecondSection) {
  configure("txt show $FILE$\nvxl keep $FILE$\n//VXL\ntxt view $FILE$\n");
  log(ish_header_line("A", "TXT") + "\n" + ish_header_line("LIST", "VXL") + "\n");
  carried("A.TXT");
  carried("B.TXT");
  carried("LIST.VXL", "B.TXT 1\r\n# comment\r\nA.TXT 0\r\n");
  const ProcessResult r = vexlo();
  EXPECT_EQ(r.status, 0x00);
  const auto c = calls();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1], (std::vector<std::string>{"view", work() + "B.TXT"}));
  EXPECT_FALSE(in_work("B.TXT"));
  EXPECT_TRUE(in_work("A.TXT") && in_work("LIST.VXL"));
}

TEST_F(Vexlo, ArchiveIsExpandedWithTheArchiver) {
  configure("??? show $FILE$\n");
  carried("PACK.LZH", read_file(fs::path(VEXLO_TEST_DATA) / "lzh/debian-jlha-utils/h2.lzh"));
  log(ish_header_line("PACK", "LZH") + "\n" + ish_header_line("NOTE", "TXT") + "\n");
  carried("NOTE.TXT");
  std::vector<std::string> members;
  for (const char* name : {"hello.txt", "same.txt", "numbers.txt"}) {
    members.push_back((root.path() / "work" / name).string());
  }
  standins.script_touch("lha", members);
  const ProcessResult r = vexlo();
  EXPECT_EQ(r.status, 0x00);
  EXPECT_EQ(calls(), (std::vector<std::vector<std::string>>{
                         {"ish", log_path(), "/m", work(), "/?", work(), "/*", work()},
                         {"lha", "e", work() + "PACK.LZH", work()},
                         {"show", work() + "hello.txt"},
                         {"show", work() + "same.txt"},
                         {"show", work() + "same.txt"},
                         {"show", work() + "numbers.txt"},
                         {"show", work() + "NOTE.TXT"}}));
  EXPECT_FALSE(in_work("PACK.LZH")) << "the archive is deleted once read";
}

TEST_F(Vexlo, ArchiveThatIsMissing) {
  configure("??? show $FILE$\n");
  log(ish_header_line("PACK", "LZH") + "\n");
  const ProcessResult r = vexlo();
  EXPECT_EQ(r.out, k_banner + "PACK.LZH" + k_no_file);
  EXPECT_EQ(r.status, 0x18) << "the decoder did not deliver the archive, no command ran";
  EXPECT_EQ(calls().size(), 1u) << "lha is not started for an archive that is not there";
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

TEST_F(Vexlo, PauseAfterASuccessfulCommandLastsAtLeastItsWait) {
  configure("txt show $FILE$\n");
  log(ish_header_line("A", "TXT") + "\n" + ish_header_line("LIST", "VXL") + "\n");
  carried("A.TXT");
  carried("LIST.VXL", "A.TXT 150\r\n");
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = vexlo();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0x00);
  // One to two seconds of calibration, then 1.5 s of pause: only a generous
  // lower bound is checked; the pause's accuracy is the benchmark's business.
  EXPECT_GE(seconds, 1.5);
}

}  // namespace
}  // namespace e2e
