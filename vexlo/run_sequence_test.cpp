#include "vexlo/run_sequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <set>

#include "lzh/testing/lzh_builder.h"
#include "platform/path_rules.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/scratch_directory.h"
#include "vexlo/host/clock.h"
#include "vexlo/kept_files.h"
#include "vexlo/messages.h"
#include "vexlo/report_lines.h"
#include "vexlo/testing/fake_console.h"
#include "vexlo/testing/fake_runner.h"
#include "vexlo/testing/ish_lines.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;
using testing::FakeConsole;
using testing::FakeRunner;
using testing::ish_header_line;

// A clock whose second advances every `step` readings.
class SteppingClock final : public platform::Clock {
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
    fs::create_directories(m_dir / "work");
    runner.answer = [this](const testing::RecordedRun& call) {
      if (call.argv.empty()) return k_not_started;
      if (call.argv[0] == "ish") {
        // Into the directory after "/m", or the current one.
        const std::string prefix = call.argv.size() > 3 ? call.argv[3] : std::string();
        for (const auto& [name, bytes] : carried_files) write_in_place(prefix + name, bytes);
      }
      const auto it = exit_codes.find(call.argv[0]);
      return it == exit_codes.end() ? 0 : it->second;
    };
  }

  void write(const std::string& relative, const std::string& bytes) {
    std::ofstream(m_dir / relative, std::ios::binary) << bytes;
  }
  // Written the way a decoder writes: a new file renamed into place.
  static void write_in_place(const std::string& path, const std::string& bytes) {
    std::ofstream(path + ".part", std::ios::binary) << bytes;
    fs::rename(path + ".part", path);
  }
  // A file that the "ish" of the runner restores into the work directory.
  void carried(const std::string& name, const std::string& bytes = "x") {
    carried_files.emplace_back(name, bytes);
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

  test_support::ScratchDirectory m_scratch{"vexlo-run"};
  fs::path m_dir = m_scratch.path();
  FakeConsole console;
  FakeRunner runner;
  SteppingClock clock{50};
  std::map<std::string, int> exit_codes;
  std::vector<std::pair<std::string, std::string>> carried_files;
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
  EXPECT_EQ(console.output,
            k_banner + (m_dir / "vexlo.cfg").string() + std::string(msg::k_no_file) + "\r\n");
  EXPECT_TRUE(runner.calls.empty());
}

// The host chooses the configuration file; when it does not open, the
// host's line on where vexlo looks follows the reason.
TEST_F(RunSequence, TheChosenConfigurationIsReadAndAMissingOneIsExplained) {
  write("mine.cfg", "txt show $FILE$\n");
  write("vexlo.cfg", "txt other $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\r\n");
  carried("A.TXT");
  Host host{console, runner, clock, (m_dir / "vexlo").string()};
  host.configuration = (m_dir / "mine.cfg").string();
  host.configuration_help = [] { return std::string("where vexlo looks"); };
  EXPECT_EQ(run_vexlo(std::vector<std::string>{"vexlo", log(), work()}, host), 0x00);
  EXPECT_EQ(commands(), (std::vector<std::vector<std::string>>{{"show", work() + "A.TXT"}}));
  EXPECT_TRUE(console.reports.empty());

  host.configuration = (m_dir / "gone.cfg").string();
  console.output.clear();
  EXPECT_EQ(run_vexlo(std::vector<std::string>{"vexlo", log(), work()}, host), 0x09);
  EXPECT_EQ(console.output, k_banner + host.configuration + std::string(msg::k_no_file) + "\r\n");
  ASSERT_EQ(console.reports.size(), 2u);
  EXPECT_EQ(console.reports[1], "where vexlo looks");

  // A file that opens but gives no rule needs no such line.
  write("mine.cfg", "# nothing\n");
  host.configuration = (m_dir / "mine.cfg").string();
  console.reports.clear();
  EXPECT_EQ(run_vexlo(std::vector<std::string>{"vexlo", log(), work()}, host), 0x09);
  ASSERT_EQ(console.reports.size(), 1u);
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
  for (const char* name : {"A.TXT", "B.DOC", "C.BIN"}) carried(name);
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
  carried("A.TXT");
  exit_codes["show"] = 200;
  EXPECT_EQ(run_with_work_dir(), 0x08);
}

TEST_F(RunSequence, ReplaceModeWhenWaitIsClear) {
  write("vexlo.cfg", "<**-*****>txt show $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n");
  carried("A.TXT");
  run_with_work_dir();
  ASSERT_EQ(runner.calls.size(), 2u);
  EXPECT_EQ(runner.calls[1].mode, RunMode::replace);
}

TEST_F(RunSequence, CtrlCAtTheKeyPollEndsWithoutCleanUp) {
  write("vexlo.cfg", "txt = show $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n" + ish_header_line("B", "TXT") + "\n");
  carried("A.TXT");
  carried("B.TXT");
  console.keys = {'x', 3};
  EXPECT_EQ(run_with_work_dir(), 0x00) << "A succeeded before the Ctrl-C at B's poll";
  EXPECT_EQ(commands(), (std::vector<std::vector<std::string>>{{"show", work() + "A.TXT"}}));
  EXPECT_TRUE(in_work("A.TXT")) << "no clean-up after Ctrl-C";
}

TEST_F(RunSequence, HitAnyKeyAfterSuccessTakesCtrlCAsAKey) {
  write("vexlo.cfg", "<*****+**>txt = show $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n" + ish_header_line("B", "TXT") + "\n");
  carried("A.TXT");
  carried("B.TXT");
  console.keys = {'\0'};        // polled and dropped at A
  console.keys.push_back(3);    // consumed by A's "Hit Any Key"
  console.keys.push_back('q');  // polled and dropped at B
  // B's key wait finds no key and returns.
  EXPECT_EQ(run_with_work_dir(), 0x00);
  EXPECT_EQ(console.output, k_banner + "Hit Any Key\r\nHit Any Key\r\n");
  EXPECT_EQ(commands().size(), 2u);
}

// Keys from the terminal, the prompt into a file or a pipe: no key wait, so
// the output is that of a configuration without one and no key is taken.
TEST_F(RunSequence, NoKeyWaitWhoseTypistCannotSeeItsPrompt) {
  write("vexlo.cfg", "<*****+**>txt = show $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n" + ish_header_line("B", "TXT") + "\n");
  carried("A.TXT");
  carried("B.TXT");
  console.prompt_seen = false;
  console.keys = {'a', 'b', 'c'};
  EXPECT_EQ(run_with_work_dir(), 0x00);
  EXPECT_EQ(console.output, k_banner);
  EXPECT_EQ(commands().size(), 2u);
  EXPECT_EQ(console.keys, std::deque<unsigned char>{'c'}) << "only the two polls took a key";
}

TEST_F(RunSequence, InstructionFileReplacesTheListAndSwitchesRules) {
  write("vexlo.cfg", "txt = first $FILE$\n??? = cat $FILE$\n//VXL\ntxt = second $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n" + ish_header_line("GO", "VXL") + "\n");
  carried("GO.VXL", "# pauses\nB.TXT 150\nA.TXT 0\nC.TXT 5\n");
  carried("A.TXT");
  carried("B.TXT");
  carried("C.TXT");
  EXPECT_EQ(run_with_work_dir(), 0x00);
  EXPECT_EQ(commands(), (std::vector<std::vector<std::string>>{{"second", work() + "B.TXT"},
                                                               {"second", work() + "C.TXT"}}));
  // Calibration counts one second of readings (50 with this clock), then
  // the pauses read it 50 * 150 / 100 and 50 * 5 / 100 times.
  EXPECT_GE(clock.readings(), 75 + 2);
  EXPECT_TRUE(in_work("GO.VXL")) << "the instruction file is out of the run";
}

// Only an instruction file that this run restored is read. One left in
// the work directory by an earlier run, or one the decoder did not deliver,
// counts as one that cannot be opened: 0x40, its list takes no part, and
// it drops the list of an instruction file before it.
TEST_F(RunSequence, AnInstructionFileThisRunDidNotRestoreIsNeverRead) {
  // An instruction file left from an earlier run is one that was there:
  // told with the other files of that kind.
  const std::string stale_line = already_there_line(KeptFiles{{"LIST.VXL"}, {}}, work());
  struct Case {
    const char* what;
    bool earlier_one;  // GO.VXL, delivered, comes first
    std::vector<std::vector<std::string>> commands;
    std::vector<std::string> reports;
  } cases[] = {
      {"a stale one alone", false, {{"first", "A.TXT"}}, {stale_line}},
      {"a stale one after a delivered one",
       true,
       {{"first", "A.TXT"}},
       {stale_line, report::list_dropped("GO.VXL", "LIST.VXL", false)}},
  };
  for (const auto& c : cases) {
    runner.calls.clear();
    console.reports.clear();
    carried_files.clear();
    fs::remove_all(m_dir / "work");
    fs::create_directories(m_dir / "work");
    write("vexlo.cfg", "txt = first $FILE$\n//VXL\ntxt = second $FILE$\n");
    // From an earlier run: a list that would hand over the user's file.
    write("work/LIST.VXL", "MINE.TXT 5\nA.TXT 5\n");
    write("work/MINE.TXT", "the user's");
    std::string text = ish_header_line("A", "TXT") + "\n";
    if (c.earlier_one) text += ish_header_line("GO", "VXL") + "\n";
    write("log.txt", text + ish_header_line("LIST", "VXL") + "\n");
    carried("A.TXT");
    if (c.earlier_one) carried("GO.VXL", "A.TXT 5\n");
    const fs::file_time_type stamp = fs::last_write_time(m_dir / "work/LIST.VXL");
    const int status = run_with_work_dir();
    std::vector<std::vector<std::string>> shown;
    for (const auto& argv : commands()) {
      shown.push_back({argv[0], fs::path(argv[1]).filename().string()});
    }
    EXPECT_EQ(status, RS_TOOL_FAILED | RS_OPEN_FAILED) << c.what;
    EXPECT_EQ(shown, c.commands) << c.what << ": the first rules, on the log's own list";
    EXPECT_EQ(console.reports, c.reports) << c.what;
    EXPECT_TRUE(in_work("MINE.TXT")) << c.what;
    EXPECT_EQ(fs::last_write_time(m_dir / "work/LIST.VXL"), stamp) << c.what;
  }
}

// Instruction-file names are taken in any case, as the file system of the
// boards did: a name that fits one restored file runs that file under its
// name on disk; one that fits none sets 0x10 and is told.
TEST_F(RunSequence, InstructionFileNamesFitRestoredFilesInAnyCase) {
  write("vexlo.cfg", "??? = show $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n" + ish_header_line("GO", "VXL") + "\n");
  carried("A.TXT");
  carried("GO.VXL", "a.txt 1\nsub\\A.Txt 1\nnone.txt 1\n");
  EXPECT_EQ(run_with_work_dir(), RS_TOOL_FAILED);
  EXPECT_EQ(commands(), (std::vector<std::vector<std::string>>{{"show", work() + "A.TXT"},
                                                               {"show", work() + "A.TXT"}}));
  EXPECT_EQ(console.reports, std::vector<std::string>{report::not_restored("none.txt")});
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
  carried("A.TXT");
  const fs::path old = fs::current_path();
  fs::current_path(m_dir / "work");
  run({"vexlo", log()});
  fs::current_path(old);
  EXPECT_EQ(runner.calls[0].argv, (std::vector<std::string>{"ish", log(), "/m"}));
  EXPECT_EQ(commands(), (std::vector<std::vector<std::string>>{{"show", "A.TXT"}}));
}

// Files that were in the work directory before the run are the user's: a
// header line, an archive member or an instruction file that names one
// lists it and polls for keys, but nothing runs on it and nothing deletes it.
TEST_F(RunSequence, FilesThisRunDidNotRestoreGetNoCommandAndStay) {
  write("vexlo.cfg", "txt = show $FILE$\n??? = show $FILE$\n");
  write("log.txt", ish_header_line("NOTES", "TXT") + "\n" + ish_header_line("NEW", "TXT") + "\n" +
                       ish_header_line("GO", "VXL") + "\n");
  write("work/NOTES.TXT", "the user's own notes");
  write("work/OLD.TXT", "older still");
  carried("NEW.TXT");
  carried("GO.VXL", "NEW.TXT 1\nOLD.TXT 1\nNOTES.TXT 1\n");
  console.keys = {'a', 'b'};
  EXPECT_EQ(run_with_work_dir(), RS_TOOL_FAILED) << "the decoder did not deliver NOTES.TXT";
  EXPECT_EQ(commands(), (std::vector<std::vector<std::string>>{{"show", work() + "NEW.TXT"}}));
  EXPECT_TRUE(console.keys.empty()) << "every entry is still polled";
  EXPECT_EQ(fs::file_size(m_dir / "work/NOTES.TXT"), 20u);
  EXPECT_TRUE(in_work("OLD.TXT"));
  EXPECT_FALSE(in_work("NEW.TXT")) << "restored, run and deleted";
}

// A header name that lands on the log, the configuration or the program
// keeps the decoder from starting; the run goes on with nothing restored.
TEST_F(RunSequence, AHeaderNameOnAProtectedFileKeepsTheDecoderFromStarting) {
  struct Case {
    const char* what;
    std::string base, extension;
  } cases[] = {{"the log", "log", "txt"}, {"the configuration", "vexlo", "cfg"}};
  // (A header name always holds its dot: "vexlo" with a blank extension is
  // "vexlo.", another file than the program.)
  for (const auto& c : cases) {
    runner.calls.clear();
    console.reports.clear();
    write("vexlo.cfg", "??? = show $FILE$\n");
    write("log.txt",
          ish_header_line("A", "TXT") + "\n" + ish_header_line(c.base, c.extension) + "\n");
    carried("A.TXT");
    const std::string name = c.base + "." + c.extension;
    EXPECT_EQ(run({"vexlo", log(), m_dir.string() + "/"}), RS_TOOL_FAILED | RS_NO_SUCCESS)
        << c.what;
    EXPECT_TRUE(runner.calls.empty()) << c.what;
    ASSERT_FALSE(console.reports.empty()) << c.what;
    EXPECT_EQ(console.reports[0], report::refused("ish", name)) << c.what;
    EXPECT_TRUE(fs::exists(m_dir / "log.txt") && fs::exists(m_dir / "vexlo.cfg")) << c.what;
  }
}

// The programs that come with vexlo are protected files too: ish, lha and
// qorvet beside it (also under their Windows names), and the ish and lha
// of its own directory.
TEST_F(RunSequence, AHeaderNameOnACompanionProgramKeepsTheDecoderFromStarting) {
  fs::create_directories(m_dir / "bin");
  fs::create_directories(m_dir / "libexec/vexlo");
  write("bin/vexlo.cfg", "??? = show $FILE$\n");
  for (const char* program : {"bin/ish", "bin/lha", "bin/qorvet", "libexec/vexlo/ish",
                              "libexec/vexlo/lha", "bin/qorvet.exe"}) {
    write(program, std::string("program ") + program);
  }
  const std::string nul_padded("\0\0\0\0\0", 5);
  struct Case {
    const char* work;
    std::string base, extension, name;
  } cases[] = {
      {"bin/", "ish" + nul_padded, std::string(3, '\0'), "ish"},
      {"bin/", std::string("qorvet\0\0", 8), std::string(3, '\0'), "qorvet"},
      {"bin/", "qorvet", "exe", "qorvet.exe"},
      {"libexec/vexlo/", "lha" + nul_padded, std::string(3, '\0'), "lha"},
      {"libexec/vexlo/", "ish" + nul_padded, std::string(3, '\0'), "ish"},
  };
  for (const auto& c : cases) {
    runner.calls.clear();
    console.reports.clear();
    carried_files.clear();
    write("log.txt",
          ish_header_line("A", "TXT") + "\n" + ish_header_line(c.base, c.extension) + "\n");
    carried("A.TXT");
    Host host{console, runner, clock, (m_dir / "bin/vexlo").string()};
    host.own_programs_dir = (m_dir / "libexec/vexlo").string() + "/";
    const std::vector<std::string> args{"vexlo", log(), (m_dir / c.work).string()};
    EXPECT_EQ(run_vexlo(args, host), RS_TOOL_FAILED | RS_NO_SUCCESS) << c.name;
    EXPECT_TRUE(runner.calls.empty()) << c.name;
    ASSERT_FALSE(console.reports.empty()) << c.name;
    EXPECT_EQ(console.reports[0], report::refused("ish", c.name)) << c.name;
  }
  for (const char* program : {"bin/ish", "bin/lha", "bin/qorvet", "libexec/vexlo/ish",
                              "libexec/vexlo/lha", "bin/qorvet.exe"}) {
    std::ifstream in(m_dir / program, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              std::string("program ") + program);
  }
}

// An archive that lha was refused for: its members take its place, but
// none of them is this run's, so none is run or deleted (not even one
// whose name the decoder delivered itself); the archive gets no command
// and stays.
TEST_F(RunSequence, AnArchiveLhaWasRefusedForKeepsItsFilesAndGetsNoCommand) {
  write("vexlo.cfg", "??? = show $FILE$\n");  // deletes after a success
  write("log.txt", ish_header_line("GAME", "LZH") + "\n" + ish_header_line("B", "TXT") + "\n");
  const std::string archive =
      lzh_build::archive({{.name = "B.TXT", .data = "b"}, {.name = "log.txt", .data = "rules"}});
  carried("GAME.LZH", archive);
  carried("B.TXT", "from the log");
  const std::string log_bytes = [this] {
    std::ifstream in(m_dir / "log.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  EXPECT_EQ(run({"vexlo", log(), m_dir.string() + "/"}), RS_TOOL_FAILED);
  EXPECT_EQ(commands(),
            (std::vector<std::vector<std::string>>{{"show", m_dir.string() + "/B.TXT"}}))
      << "only the file the log carried is run";
  EXPECT_EQ(console.reports, std::vector<std::string>{report::refused("lha", "log.txt")});
  EXPECT_EQ(console.output, k_banner) << "the archive's members could be read";
  EXPECT_TRUE(fs::exists(m_dir / "GAME.LZH"));
  EXPECT_EQ(fs::file_size(m_dir / "GAME.LZH"), archive.size());
  std::ifstream in(m_dir / "log.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), log_bytes);
}

TEST_F(RunSequence, AnExistingDirectoryWithoutItsSlashGetsOne) {
  write("vexlo.cfg", "txt = show $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n");
  carried("A.TXT");
  const std::string dir = (m_dir / "work").string();
  // The host's own separator ("\\" on Windows).
  const std::string with = dir + platform::host_path_rules().directory_separator;
  EXPECT_EQ(run({"vexlo", log(), dir}), 0x00);
  EXPECT_EQ(runner.calls[0].argv,
            (std::vector<std::string>{"ish", log(), "/m", with, "/?", with, "/*", with}));
  EXPECT_EQ(commands(), (std::vector<std::vector<std::string>>{{"show", with + "A.TXT"}}));
}

// On a terminal each command is announced with its file and rule, and the
// run ends with its summary line; elsewhere none of it is written.
TEST_F(RunSequence, ASummaryEndsARunOnATerminal) {
  write("vexlo.cfg", "txt = show $FILE$\n<******--> dat = view $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\n" + ish_header_line("B", "DAT") + "\n" +
                       ish_header_line("C", "DAT") + "\n");
  for (const char* name : {"A.TXT", "B.DAT", "C.DAT"}) carried(name);
  exit_codes["view"] = 2;
  EXPECT_EQ(run_with_work_dir(), 0x00);
  EXPECT_TRUE(console.reports.empty());
  console.terminal = true;
  EXPECT_EQ(run_with_work_dir(), 0x00);
  const std::string cfg = (m_dir / "vexlo.cfg").string();
  EXPECT_EQ(console.reports,
            (std::vector<std::string>{
                "A.TXT, rule \"txt\" (" + cfg + " line 1): show " + work() + "A.TXT",
                "B.DAT, rule \"dat\" (" + cfg + " line 2): view " + work() + "B.DAT",
                "C.DAT, rule \"dat\" (" + cfg + " line 2): view " + work() + "C.DAT",
                "3 files restored, 1 handled, 2 kept, 1 deleted; failed: view (2 files)"}));
  EXPECT_EQ(console.output, std::string(msg::k_banner) + std::string(msg::k_banner))
      << "standard output does not change on a terminal";

  // A rule that names no program runs nothing, so nothing of it failed.
  write("vexlo.cfg", "txt =\n");
  console.reports.clear();
  EXPECT_EQ(run_with_work_dir(), 0x08);
  EXPECT_EQ(console.reports, (std::vector<std::string>{
                                 "3 files restored, 0 handled, 3 kept, 0 deleted; nothing failed"}));
}

// One line on standard error for each trouble that standard output does
// not explain; none when all went well.
TEST_F(RunSequence, DiagnosticLines) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::vector<std::string> reports;
    int status;
  } cases[] = {
      {"all well", [] {}, {}, 0x00},
      {"a log that does not open",
       [this] { fs::remove(m_dir / "log.txt"); },
       {"cannot open the log " + log() + ": No such file or directory"},
       0x4A},
      {"a log that is a directory",
       [this] {
         fs::remove(m_dir / "log.txt");
         fs::create_directory(m_dir / "log.txt");
       },
       {"cannot open the log " + log() + ": not a regular file"},
       0x4A},
      {"a listed file this run did not restore",
       [this] {
         carried_files.clear();
         fs::remove(m_dir / "work/A.TXT");
       },
       {report::not_restored("A.TXT")},
       0x18},
      {"a listed file that was there before",
       [this] {
         carried_files.clear();
         write("work/A.TXT", "from an earlier run");
       },
       {already_there_line(KeptFiles{{"A.TXT"}, {}}, work())},
       0x18},
      {"a program refused",
       [this] {
         write("log.txt",
               ish_header_line("A", "TXT") + "\n" + ish_header_line("vexlo", "cfg") + "\n");
       },
       {report::refused("ish", "vexlo.cfg"), report::not_restored("A.TXT"),
        report::not_restored("vexlo.cfg")},
       0x18},
  };
  for (const auto& c : cases) {
    runner.calls.clear();
    console.reports.clear();
    carried_files.clear();
    write("vexlo.cfg", "txt = show $FILE$\n");
    fs::remove_all(m_dir / "log.txt");
    write("log.txt", ish_header_line("A", "TXT") + "\n");
    carried("A.TXT");
    c.setup();
    const std::string dir = c.reports.size() == 3 ? m_dir.string() + "/" : work();
    console.output.clear();
    EXPECT_EQ(run({"vexlo", log(), dir}), c.status) << c.what;
    EXPECT_EQ(console.reports, c.reports) << c.what;
  }
}

// Memory running out in a stage ends the run there, with RS_NO_MEMORY and
// the stage reached in the status: no command runs after a stage before
// the commands ran short, and no file is deleted when the run ends before
// its clean-up. With memory enough, the run goes as it always does.
TEST_F(RunSequence, MemoryRunningOutEndsTheRunInTheStageThatRanShort) {
  write("vexlo.cfg", "txt = show $FILE$\n");
  write("log.txt", ish_header_line("A", "TXT") + "\r\n" + ish_header_line("B", "TXT") + "\r\n");
  carried("A.TXT");
  carried("B.TXT");
  runner.calls.reserve(8);
  std::set<int> ended_in;
  for (long allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 20000) << "the run never had memory enough";
    fs::remove_all(m_dir / "work");
    fs::create_directories(m_dir / "work");
    runner.calls.clear();
    const std::vector<std::string> args{"vexlo", log(), work()};
    Host host{console, runner, clock, (m_dir / "vexlo").string()};
    int status;
    try {
      test_support::AllocationFailure failure(allowed);
      status = run_vexlo(args, host);
    } catch (const std::bad_alloc&) {
      // Before the first stage nothing is caught: nothing was started.
      EXPECT_TRUE(runner.calls.empty()) << allowed;
      continue;
    }
    if (!(status & RS_NO_MEMORY)) {
      EXPECT_EQ(status, 0x00);
      EXPECT_EQ(commands(), (std::vector<std::vector<std::string>>{{"show", work() + "A.TXT"},
                                                                   {"show", work() + "B.TXT"}}));
      EXPECT_FALSE(in_work("A.TXT"));
      break;
    }
    const int stage = status & RS_STAGE;
    ended_in.insert(stage);
    if (stage != 0 && stage < 5) {
      EXPECT_TRUE(commands().empty()) << allowed;
    }
    if (stage != 0 && stage < 6) {
      for (const auto& command : commands()) {
        EXPECT_TRUE(fs::exists(command.back())) << allowed << ": " << command.back();
      }
    }
  }
  // The configuration, the extraction and the commands each ran short.
  for (const int stage : {1, 2, 5}) {
    EXPECT_TRUE(ended_in.count(stage)) << "stage " << stage;
  }
}

}  // namespace
}  // namespace vexlo
