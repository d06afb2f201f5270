// vexlo --list: what a run of a log would do, told without doing any of it.
// The stand-ins record no call and the work directory stays as it was.
#include <gtest/gtest.h>

#include <map>

#include "tests/e2e/harness.h"
#include "tests/e2e/stderr_capture.h"
#include "vexlo/testing/ish_lines.h"

namespace e2e {
namespace {

const fs::path k_sample = VEXLO_SAMPLE_DIR;

// The files of a directory with their bytes and modification times.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const fs::path& dir) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    files[entry.path().string()] = {entry.is_regular_file() ? read_file(entry.path()) : "",
                                    entry.last_write_time()};
  }
  return files;
}

class ListLog : public ::testing::Test {
 protected:
  ListLog() : standins(root.path() / "bin") {
    for (const char* name : {"ish", "lha", "cat", "ls"}) standins.install(name);
    program = install_vexlo(root.path() / "prog",
                            "txt = cat $FILE$\n"
                            "<*****+**> doc = cat $FILE$\n"
                            "<**-***--> bin = ls -l $FILE$\n"
                            "<-*******> exe = run $FILE$\n");
    root.write("log.txt", read_file(k_sample / "log.txt"));
    fs::create_directories(root.path() / "work");
  }

  StreamsResult list(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {program, "--list"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_keeping_stderr(argv, {root.path(), "", standins.env()});
  }

  TempDir root;
  Standins standins;
  std::string program;
};

TEST_F(ListLog, TellsEveryFileAndStartsAndWritesNothing) {
  // The archive is there already: its members are listed too.
  fs::copy_file(k_sample / "src" / "GAME.LZH", root.path() / "work" / "GAME.LZH");
  const auto before = snapshot(root.path());
  const StreamsResult r = list({"log.txt", "work/"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string cfg = (root.path() / "prog" / "vexlo.cfg").string();
  EXPECT_EQ(
      r.out,
      "log.txt: 2 files, handled by the rules of " + cfg +
          "\n"
          "README.TXT  91 bytes  rule \"txt\" (line 1): cat work/README.TXT; pauses: for as "
          "long as an instruction file says; waits for a key: no; the file is deleted when "
          "the command ends with exit status 0\n"
          "GAME.LZH  511 bytes  an LZH archive: expanded with lha, its members take its "
          "place\n"
          "  HELLO.TXT  rule \"txt\" (line 1): cat work/HELLO.TXT; pauses: for as long as an "
          "instruction file says; waits for a key: no; the file is deleted when the command "
          "ends with exit status 0\n"
          "  NOTES.DOC  rule \"doc\" (line 2): cat work/NOTES.DOC; pauses: for as long as an "
          "instruction file says; waits for a key: yes; the file is deleted when the "
          "command ends with exit status 0\n"
          "  DATA.BIN  rule \"bin\" (line 3): ls -l work/DATA.BIN (run in vexlo's place: vexlo "
          "ends with its exit status; option bit 2 clear); pauses: for as long as an "
          "instruction file says; waits for a key: no; the file is kept\n");
  EXPECT_FALSE(fs::exists(standins.dir() / "calls.log")) << "nothing was started";
  EXPECT_EQ(snapshot(root.path()), before) << "nothing was written or deleted";
}

TEST_F(ListLog, FilesWithoutARuleOrACommandAndAnArchiveNotThereYet) {
  using vexlo::testing::ish_header_line;
  root.write("log.txt", ish_header_line("A", "EXE") + "\r\n" + ish_header_line("B", "XYZ") +
                            "\r\n" + ish_header_line("C", "LZH") + "\r\n" +
                            ish_header_line("x/.", "") + "\r\n");
  const auto before = snapshot(root.path());
  const StreamsResult r = list({"log.txt", "w/"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(
      lines[1],
      "A.EXE  52 bytes  rule \"exe\" (line 4): nothing runs (option bit 0 clear); the file is "
      "kept");
  EXPECT_EQ(lines[2], "B.XYZ  52 bytes  no rule fits: nothing runs; the file is kept");
  EXPECT_EQ(lines[3],
            "C.LZH  52 bytes  an LZH archive: expanded with lha, its members take its place");
  EXPECT_EQ(lines[4], "  its members are known once it is restored (it is not at w/C.LZH)");
  EXPECT_EQ(lines[5], "x/..  52 bytes  names no file: nothing runs for it");
  EXPECT_FALSE(fs::exists(root.path() / "w")) << "the work directory is not made";
  EXPECT_EQ(snapshot(root.path()), before);
  EXPECT_FALSE(fs::exists(standins.dir() / "calls.log"));
}

TEST_F(ListLog, ALogThatDoesNotOpenAndTheUsage) {
  const StreamsResult missing = list({"gone.txt"});
  EXPECT_EQ(missing.status, 0x40);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "vexlo: cannot open the log gone.txt: No such file or directory\n");
  const StreamsResult usage = list({});
  EXPECT_EQ(usage.status, 0);
  EXPECT_EQ(usage.out, "usage: vexlo --list LOGFILE [WORKDIR]\n");
  // A log named --list is a log like any other as ./--list.
  root.write("--list", read_file(k_sample / "log.txt"));
  const ProcessResult run_of_it =
      run({program, "./--list", "work/"}, {root.path(), "", standins.env()});
  EXPECT_EQ(run_of_it.out.rfind(k_banner, 0), 0u);
  EXPECT_FALSE(standins.calls().empty());
}

// What the run will refuse is told before it, as lines after the files:
// a decoder command line too long for a command tail, and a multi-volume
// file of which the log lacks volumes (with how to give several logs).
TEST_F(ListLog, WarnsOfWhatTheRunWillRefuse) {
  const std::string deep(120, 'd');
  fs::create_directories(root.path() / deep);
  const StreamsResult long_tail = list({"log.txt", deep + "/"});
  EXPECT_EQ(long_tail.status, 0);
  const std::string tail = " log.txt /m " + deep + "/ /? " + deep + "/ /* " + deep + "/";
  EXPECT_NE(long_tail.out.find("\nwarning: the run will not start ish: its command line would "
                               "take " +
                               std::to_string(tail.size()) +
                               " characters, and a command line holds 126. Run vexlo from the "
                               "log's directory with a short work directory such as w/.\n"),
            std::string::npos)
      << long_tail.out;
  EXPECT_EQ(list({"log.txt", "work/"}).out.find("warning"), std::string::npos);

  // Three volumes of at most 80 lines; the log holds the first and the third.
  std::string data;
  for (int i = 0; i < 9000; ++i) data += static_cast<char>(i * 7 % 251);
  root.write("vol/BIG.DAT", data);
  const ProcessResult split =
      run_built("ish", {"-e", "jis7", "-v", "80", "vol/BIG.DAT"}, {root.path(), "", {}, false});
  ASSERT_EQ(split.status, 0);
  ASSERT_TRUE(fs::exists(root.path() / "vol/BIG.i03"));
  ASSERT_FALSE(fs::exists(root.path() / "vol/BIG.i04"));
  root.write("part.log", "chat\r\n" + read_file(root.path() / "vol/BIG.i01") + "more chat\r\n" +
                             read_file(root.path() / "vol/BIG.i03"));
  const StreamsResult missing = list({"part.log", "work/"});
  EXPECT_EQ(missing.status, 0);
  EXPECT_NE(missing.out.find("\nwarning: BIG.DAT comes in 3 volumes, and volume 2 is not in this "
                             "log, so the run cannot restore it. Give all the logs that carry it "
                             "at once: cat a.log b.log | vexlo - w/\n"),
            std::string::npos)
      << missing.out;
  root.write("all.log", read_file(root.path() / "vol/BIG.i01") +
                            read_file(root.path() / "vol/BIG.i02") +
                            read_file(root.path() / "vol/BIG.i03"));
  EXPECT_EQ(list({"all.log", "work/"}).out.find("warning"), std::string::npos);
}

}  // namespace
}  // namespace e2e
