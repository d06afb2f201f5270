// The bundled sample log opened end to end: the project's own ish decodes
// it, its own lha expands the archive, and the commands of the sample
// configuration (stand-ins for cat and ls here) run for every file.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/e2e/stderr_capture.h"

namespace e2e {
namespace {

const fs::path k_sample = VEXLO_SAMPLE_DIR;

// The sample configuration's commands as stand-ins, the real ish and lha.
class SampleLog : public ::testing::Test {
 protected:
  SampleLog() : standins(root.path() / "bin") {
    standins.install("cat");
    standins.install("ls");
    fs::create_symlink(bin("ish"), standins.dir() / "ish");
    fs::create_symlink(bin("lha"), standins.dir() / "lha");
  }

  TempDir root;
  Standins standins;
};

TEST_F(SampleLog, OpensEveryCarriedFileAsTheConfigurationSays) {
  const std::string program =
      install_vexlo(root.path() / "prog", read_file(k_sample / "vexlo.cfg").c_str());
  root.write("log.txt", read_file(k_sample / "log.txt"));
  fs::create_directories(root.path() / "work");

  const ProcessResult r = run({program, "log.txt", "work/"}, {root.path(), "", standins.env()});

  EXPECT_EQ(r.status, 0x00);
  EXPECT_EQ(r.out,
            "vexlo 1.0 - opens the files carried in a communications log\r\n"
            "(c) the vexlo project\r\n"
            "README.TXT 91 ok\r\n"
            "GAME.LZH 511 ok\r\n");
  std::vector<std::vector<std::string>> commands;
  for (auto call : standins.calls()) {
    call.argv[0] = call.name;
    commands.push_back(call.argv);
  }
  EXPECT_EQ(commands, (std::vector<std::vector<std::string>>{{"cat", "work/README.TXT"},
                                                             {"cat", "work/HELLO.TXT"},
                                                             {"cat", "work/NOTES.DOC"},
                                                             {"ls", "-l", "work/DATA.BIN"}}));
  // Text files are deleted after a successful command, the archive once it
  // was read; the data file's rule keeps it.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(root.path() / "work")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"DATA.BIN"});
  EXPECT_EQ(read_file(root.path() / "log.txt"), read_file(k_sample / "log.txt"));
}

// Opened again into the same work directory: ish and lha keep the files
// that are there, each saying so without an option the user cannot give,
// and vexlo tells them in one line with the one way out. The archive that
// stays is kept (and counted so on a terminal, see terminal_e2e_test.cpp).
TEST_F(SampleLog, OpenedAgainIntoTheSameWorkDirectoryIsOneTroubleWithOneWayOut) {
  // Every file kept, as the default configuration keeps them.
  const std::string program =
      install_vexlo(root.path() / "prog",
                    "<******--> txt = cat $FILE$\n<******--> doc = cat $FILE$\n"
                    "<******--> ??? = ls -l $FILE$\n");
  root.write("log.txt", read_file(k_sample / "log.txt"));
  const RunOptions options{root.path(), "", standins.env()};
  ASSERT_EQ(run_keeping_stderr({program, "log.txt", "work/"}, options).status, 0x00);

  const StreamsResult again = run_keeping_stderr({program, "log.txt", "work/"}, options);
  EXPECT_EQ(again.status, 0x18);
  const std::string kept_by_lha =
      " is already in work/ and was kept: use an empty work directory\n";
  EXPECT_EQ(again.err,
            "ish: README.TXT is already in work/ and was kept: use an empty work directory\r\n"
            "lha: work/GAME.LZH: HELLO.TXT" +
                kept_by_lha + "lha: work/GAME.LZH: NOTES.DOC" + kept_by_lha +
                "lha: work/GAME.LZH: DATA.BIN" + kept_by_lha +
                "vexlo: 4 files were already in work/ and were kept (and GAME.LZH with them: it "
                "was not fully extracted); use an empty work directory\n");
  EXPECT_EQ(standins.calls().size(), 4u) << "no command ran the second time";
  EXPECT_TRUE(fs::exists(root.path() / "work/GAME.LZH")) << "the archive stays";

  // A third time the archive is among the files that were there.
  const StreamsResult third = run_keeping_stderr({program, "log.txt", "work/"}, options);
  EXPECT_EQ(third.status, 0x18);
  EXPECT_EQ(third.err,
            "ish: README.TXT is already in work/ and was kept: use an empty work directory\r\n"
            "ish: GAME.LZH is already in work/ and was kept: use an empty work directory\r\n"
            "vexlo: 2 files were already in work/ and were kept; use an empty work directory\n");
}

}  // namespace
}  // namespace e2e
