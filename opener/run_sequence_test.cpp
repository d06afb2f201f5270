#include "opener/run_sequence.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "opener/messages.h"
#include "opener/platform/clock.h"
#include "opener/testing/fake_console.h"
#include "opener/testing/fake_runner.h"
#include "opener/testing/ish_lines.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;
using testing::FakeConsole;
using testing::FakeRunner;
using testing::ish_header_line;

// A clock whose second advances every `step` readings.
class SteppingClock final : public Clock {
 public:
  explicit SteppingClock(std::int64_t step) : m_step(step) {}
  std::int64_t now() override { return 1000 + m_readings++ / m_step; }
  std::int64_t readings() const { return m_readings; }

 private:
  std::int64_t m_step;
  std::int64_t m_readings = 0;
};

const std::string k_banner(msg::k_banner);

class RunSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("vexlo-run-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "work");
    runner.answer = [this](const testing::RecordedRun& call) {
      if (call.argv.empty()) return k_not_started;
      const auto it = exit_codes.find(call.argv[0]);
      return it == exit_codes.end() ? 0 : it->second;
    };
  }
  void TearDown() override { fs::remove_all(m_dir); }

  void write(const std::string& relative, const std::string& bytes) {
    std::ofstream(m_dir / relative, std::ios::binary) << bytes;
  }
  std::string work() const { return (m_dir / "work").string() + "/"; }
  std::string log() const { return (m_dir / "log.txt").string(); }
  bool in_work(const std::string& name) const { return fs::exists(m_dir / "work" / name); }

  int run(std::vector<std::string> args) {
    Host host{console, runner, clock, (m_dir / "vexlo").string()};
    return run_vexlo(args, host);
  }
  int run_with_work_dir() { return run({"vexlo", log(), work()}); }

  // Argument vectors of the calls after the decoder's.
  std::vector<std::vector<std::string>> commands() const {
    std::vector<std::vector<std::string>> result;
    for (std::size_t i = 1; i < runner.calls.size(); ++i) result.push_back(runner.calls[i].argv);
    return result;
  }

  fs::path m_dir;
  FakeConsole console;
  FakeRunner runner;
  SteppingClock clock{50};
  std::map<std::string, int> exit_codes;
};

TEST_F(RunSequence, WrongArgumentCountsShowTheUsage) {
  for (const auto& args : {std::vector<std::string>{"vexlo"}, {"vexlo", "a", "b", "c"}}) {
    console.output.clear();
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(console.output, k_banner + std::string(msg::k_usage) + "\r\n");
  }
  EXPECT_TRUE(runner.calls.empty());
}

TEST_F(RunSequence, MissingConfigurationEndsAtStageOne) {
  EXPECT_EQ(run_with_work_dir(), 0x09);
  EXPECT_EQ(console.output, k_banner + (m_dir / "vexlo.cfg").string() + std::string(msg::k_no_file) + "\r\n");
  EXPECT_TRUE(runner.calls.empty());
}

TEST_F(RunSequence, ConfigurationWithoutRulesEndsAtStageOne) {
  write("vexlo.cfg", "# only a comment\n//EXIT\ntxt cat $FILE$\n");
  EXPECT_EQ(run_with_work_dir(), 0x09);
  EXPECT_EQ(console.output, k_banner);
}

TEST_F(RunSequence, OptionErrorBeforeAnyRule) {
  write("vexlo.cfg", "<++++++>>txt cat $FILE$\n");
  EXPECT_EQ(run_with_work_dir(), 0x29);
  EXPECT_EQ(console.output, k_banner + std::string(msg::k_bad_option) + "\r\n");
}

TEST_F(RunSequence, LogWithoutFilesEndsAtStageTwo) {
  write("vexlo.cfg", "txt cat $FILE$\n");
  write("log.txt", "hello\r\n!not a header\r\n");
  EXPECT_EQ(run_with_work_dir(), 0x0A);
  EXPECT_EQ(console.output, k_banner + std::string(msg::k_no_ish) + "\r\n");
  ASSERT_EQ(runner.calls.size(), 1u);
  EXPECT_EQ(runner.calls[0].argv,
            (std::vector<std::string>{"ish", log(), "/m", work(), "/?", work(), "/*", work()}));

  exit_codes["ish"] = 1;
  EXPECT_EQ(run_with_work_dir(), 0x1A);
  fs::remove(m_dir / "log.txt");
  EXPECT_EQ(run_with_work_dir(), 0x5A) << "decoder failed and the log did not open";
}

TEST_F(RunSequence, CommandsRunInListOrderAndSuccessesAreDeleted) {
  write("vexlo.cfg", "txt = show $FILE$\ndoc = keep $FILE$ x\n");
  write("log.txt", "chat\r\n" + ish_header_line("A", "TXT") + "\r\n" + ish_header_line("B", "DOC") +
                       "\r\n" + ish_header_line("C", "BIN") + "\r\n");
  for (const char* name : {"A.TXT", "B.DOC", "C.BIN"}) write(std::string("work/") + name, "x");
  exit_codes["keep"] = 1;
  EXPECT_EQ(run_with_work_dir(), 0x00);
  EXPECT_EQ(commands(), (std::vector<std::vector<std::string>>{{"show", work() + "A.TXT"},
                                                              {"keep", work() + "B.DOC", "x"}}));
  EXPECT_EQ(runner.calls[1].mode, RunMode::wait);
  EXPECT_FALSE(in_work("A.TXT"));
  EXPECT_TRUE(in_work("B.DOC")) << "exit code 1 under policy 2 is no success";
  EXPECT_TRUE(in_work("C.BIN")) << "no rule fits: never deleted";
  EXPECT_EQ(console.output, k_banner);
}

TEST_F(RunSequence, NoSuccessKeepsBitThree) {
  write("vexlo.cfg", "txt = show $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n");
  exit_codes["show"] = 200;
  EXPECT_EQ(run_with_work_dir(), 0x08);
}

TEST_F(RunSequence, ReplaceModeWhenWaitIsClear) {
  write("vexlo.cfg", "<**-*****>txt show $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n");
  run_with_work_dir();
  ASSERT_EQ(runner.calls.size(), 2u);
  EXPECT_EQ(runner.calls[1].mode, RunMode::replace);
}

TEST_F(RunSequence, CtrlCAtTheKeyPollEndsWithoutCleanUp) {
  write("vexlo.cfg", "txt = show $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n" + ish_header_line("B", "TXT") + "\n");
  write("work/A.TXT", "x");
  console.keys = {'x', 3};
  EXPECT_EQ(run_with_work_dir(), 0x00) << "A succeeded before the Ctrl-C at B's poll";
  EXPECT_EQ(commands(), (std::vector<std::vector<std::string>>{{"show", work() + "A.TXT"}}));
  EXPECT_TRUE(in_work("A.TXT")) << "no clean-up after Ctrl-C";
}

TEST_F(RunSequence, HitAnyKeyAfterSuccessTakesCtrlCAsAKey) {
  write("vexlo.cfg", "<*****+**>txt = show $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n" + ish_header_line("B", "TXT") + "\n");
  console.keys = {'\0'};  // polled and dropped at A
  console.keys.push_back(3);  // consumed by A's "Hit Any Key"
  console.keys.push_back('q');  // polled and dropped at B
  // B's key wait finds no key and returns.
  EXPECT_EQ(run_with_work_dir(), 0x00);
  EXPECT_EQ(console.output, k_banner + "Hit Any Key\r\nHit Any Key\r\n");
  EXPECT_EQ(commands().size(), 2u);
}

TEST_F(RunSequence, InstructionFileReplacesTheListAndSwitchesRules) {
  write("vexlo.cfg", "txt = first $FILE$\n??? = cat $FILE$\n//VXL\ntxt = second $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n" + ish_header_line("GO", "VXL") + "\n");
  write("work/GO.VXL", "# pauses\nB.TXT 150\nA.TXT 0\nC.TXT 5\n");
  EXPECT_EQ(run_with_work_dir(), 0x00);
  EXPECT_EQ(commands(), (std::vector<std::vector<std::string>>{{"second", work() + "B.TXT"},
                                                              {"second", work() + "C.TXT"}}));
  // Calibration counts one second of readings (50 with this clock), then
  // the pauses read it 50 * 150 / 100 and 50 * 5 / 100 times.
  EXPECT_GE(clock.readings(), 75 + 2);
  EXPECT_TRUE(in_work("GO.VXL")) << "the instruction file is out of the run";
}

TEST_F(RunSequence, NoInstructionFileNoCalibration) {
  write("vexlo.cfg", "txt = show $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n");
  run_with_work_dir();
  EXPECT_EQ(clock.readings(), 0);
}

TEST_F(RunSequence, WithoutWorkDirectoryNamesAreBare) {
  write("vexlo.cfg", "txt = show $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n");
  run({"vexlo", log()});
  EXPECT_EQ(runner.calls[0].argv, (std::vector<std::string>{"ish", log(), "/m"}));
  EXPECT_EQ(commands(), (std::vector<std::vector<std::string>>{{"show", "A.TXT"}}));
}

}  // namespace
}  // namespace vexlo
