// The bundled sample log opened end to end: the project's own ish decodes
// it, its own lha expands the archive, and the commands of the sample
// configuration (stand-ins for cat and ls here) run for every file.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

const fs::path k_sample = VEXLO_SAMPLE_DIR;

TEST(SampleLog, OpensEveryCarriedFileAsTheConfigurationSays) {
  TempDir root;
  Standins standins(root.path() / "bin");
  standins.install("cat");
  standins.install("ls");
  fs::create_symlink(bin("ish"), standins.dir() / "ish");
  fs::create_symlink(bin("lha"), standins.dir() / "lha");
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

}  // namespace
}  // namespace e2e
