// vexlo's own guard, run as a user runs it with the real ish and lha: the
// programs that come with vexlo are protected files, an archive lha was
// refused for keeps everything, an instruction file this run did not
// restore is never read, instruction-file names fit in any case, and a
// program ended by a signal is told on standard error. What vexlo refuses
// it never hands to ish or lha, so these hold whatever those programs do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzh/testing/lzh_builder.h"
#include "tests/e2e/carried_text.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/stderr_capture.h"

namespace e2e {
namespace {

using Calls = std::vector<std::vector<std::string>>;

const std::string k_protected_tail =
    " would land on the log, a place vexlo reads its configuration from, or vexlo or one of its "
    "programs (ish, lha, qorvet)";

// The 8-byte base name field of a header: `name` padded with zero bytes,
// which the decoder and vexlo both drop, so the file has no extension.
std::string padded(const std::string& name) { return name + std::string(8 - name.size(), '\0'); }
const std::string k_no_extension(3, '\0');

std::string archive_of(const std::vector<std::string>& names) {
  std::vector<lzh_build::Member> members;
  for (const auto& name : names) members.push_back({.name = name, .data = "member " + name});
  return lzh_build::archive(members);
}

// vexlo installed as a user installs it, the build tree's layout:
// inst/bin/ holds vexlo, its configuration, qorvet and a second ish and
// lha; inst/libexec/vexlo/ holds the ish and lha that vexlo starts. PATH
// holds the stand-ins for the commands. A deleting configuration unless
// told otherwise.
class Guard : public ::testing::Test {
 protected:
  void install(const char* cfg = "??? = show $FILE$\n") {
    program = install_vexlo(inst / "bin", cfg);
    fs::create_directories(own);
    for (const char* name : {"ish", "lha", "qorvet"}) {
      fs::copy_file(bin(name), inst / "bin" / name);
    }
    for (const char* name : {"ish", "lha"}) fs::copy_file(bin(name), own / name);
    for (const char* name : {"show", "second"}) standins.install(name);
  }
  void source(const std::string& name, const std::string& bytes) {
    root.write("src/" + name, bytes);
  }
  std::string carry(const std::vector<std::string>& names) {
    return encoded(root.path() / "src", names);
  }
  StreamsResult vexlo(const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_keeping_stderr(argv, {root.path(), "", standins.env()});
  }
  Calls calls_of(const std::string& name) const {
    Calls result;
    for (const auto& call : standins.calls()) {
      if (call.name == name) result.emplace_back(call.argv.begin() + 1, call.argv.end());
    }
    return result;
  }
  // The bytes of every file vexlo came with, to compare after a run.
  std::vector<std::string> installed_bytes() const {
    std::vector<std::string> bytes;
    for (const fs::path& file : {inst / "bin/vexlo", inst / "bin/vexlo.cfg", inst / "bin/ish",
                                 inst / "bin/lha", inst / "bin/qorvet", own / "ish", own / "lha"}) {
      bytes.push_back(read_file(file));
    }
    return bytes;
  }

  TempDir root;
  fs::path inst = root.path() / "inst";
  fs::path own = inst / "libexec/vexlo";
  Standins standins{root.path() / "path"};
  std::string program;
};

// With vexlo's own directories as the work directory, headers and members
// named like its programs start neither ish nor lha: every program keeps
// its bytes, the archive stays, nothing is run or deleted. (The headers
// carry zero-padded names, so the files have no extension.)
TEST_F(Guard, TheProgramsThatComeWithVexloAreNeverReplacedOrDeleted) {
  install();
  source("A.TXT", "hello\n");
  source("GAME.LZH", archive_of({"OK.TXT", "ish", "lha"}));
  const std::string hello = carry({"A.TXT"});
  struct Case {
    const char* what;
    std::string work;  // from root
    std::string log;
    std::string refused;  // the program and the name on standard error
    bool archive;         // GAME.LZH is carried and stays
  } cases[] = {
      {"headers named ish and lha into libexec/vexlo/", "inst/libexec/vexlo/",
       hello + renamed(hello, padded("ish"), k_no_extension) +
           renamed(hello, padded("lha"), k_no_extension),
       "ish not started: ish", false},
      {"members named ish and lha into libexec/vexlo/", "inst/libexec/vexlo/", carry({"GAME.LZH"}),
       "lha not started: ish", true},
      {"a header named qorvet into bin/", "inst/bin/",
       hello + renamed(hello, padded("qorvet"), k_no_extension), "ish not started: qorvet", false},
      {"a header named lha into bin/", "inst/bin/",
       renamed(hello, padded("lha"), k_no_extension) + hello, "ish not started: lha", false},
  };
  const std::vector<std::string> before = installed_bytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    root.write("log.txt", "chat\r\n" + c.log);
    const StreamsResult r = vexlo({"log.txt", c.work});
    EXPECT_EQ(r.status, 0x18);
    EXPECT_EQ(installed_bytes(), before);
    EXPECT_NE(r.err.find("vexlo: " + c.refused + k_protected_tail + "\n"), std::string::npos)
        << r.err;
    EXPECT_TRUE(calls_of("show").empty());
    EXPECT_FALSE(fs::exists(root.path() / c.work / "A.TXT")) << "ish never started";
    EXPECT_FALSE(fs::exists(root.path() / c.work / "OK.TXT")) << "lha never started";
    if (c.archive) {
      EXPECT_EQ(read_file(root.path() / c.work / "GAME.LZH"), archive_of({"OK.TXT", "ish", "lha"}));
      fs::remove(root.path() / c.work / "GAME.LZH");
    }
  }
}

// An archive that lha was refused for (a member would land on the log): its
// members are listed in its place but none is run, the archive gets no
// command and is never deleted, even under a deleting rule. Status 0x18.
TEST_F(Guard, AnArchiveLhaWasRefusedForIsKeptAndGetsNoCommand) {
  install();
  const std::string archive = archive_of({"A.TXT", "log.txt", "B.TXT"});
  source("GAME.LZH", archive);
  const std::string log = "chat\r\n" + carry({"GAME.LZH"});
  root.write("log.txt", log);
  fs::create_directories(root.path() / "w");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"log.txt"}, std::vector<std::string>{"log.txt", "./"}}) {
    SCOPED_TRACE(args.size() == 1 ? "no work directory" : "the work directory ./");
    const StreamsResult r = vexlo(args);
    EXPECT_EQ(r.status, 0x18);
    EXPECT_EQ(read_file(root.path() / "GAME.LZH"), archive) << "the archive stays as it came";
    EXPECT_EQ(read_file(root.path() / "log.txt"), log);
    EXPECT_FALSE(fs::exists(root.path() / "A.TXT")) << "lha never started";
    EXPECT_TRUE(calls_of("show").empty()) << "neither the archive nor its members are run";
    EXPECT_EQ(r.err, "vexlo: lha not started: log.txt" + k_protected_tail + "\n");
    // The members could be read: no "no file" message after the archive's name.
    EXPECT_EQ(r.out.find("GAME.LZH\x83\x74"), std::string::npos);
    fs::remove(root.path() / "GAME.LZH");
  }
}

// An instruction file that this run did not restore, left in the work
// directory by an earlier run: never read, so its list takes no part (the
// first rules run on the log's own files) and it drops the list of an
// instruction file before it; status 0x40 besides the 0x10 of a file not
// delivered. The earlier files keep their bytes.
TEST_F(Guard, AStaleInstructionFileTakesNoPart) {
  install("txt = show $FILE$\n//VXL\n??? = second $FILE$\n");
  source("A.TXT", "new\n");
  source("LIST.VXL", "this run's list\n");
  source("GO.VXL", "A.TXT 5\r\n");
  const auto list_header = header_lines(carry({"LIST.VXL"}));
  ASSERT_FALSE(list_header.empty());
  struct Case {
    const char* what;
    std::vector<std::string> carried;
    std::string extra_err;
  } cases[] = {
      {"alone", {"A.TXT"}, ""},
      {"after an instruction file that was delivered",
       {"A.TXT", "GO.VXL"},
       "vexlo: the list of GO.VXL is not used: the instruction file LIST.VXL after it was not "
       "restored by this run\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root.path() / "w");
    const std::string stale = "MINE.TXT 5\r\nA.TXT 5\r\n";
    root.write("w/LIST.VXL", stale);
    root.write("w/MINE.TXT", "the user's own\n");
    // The data of LIST.VXL is missing from the log: only its header line.
    root.write("log.txt", carry(c.carried) + list_header[0] + "\r\n");
    const std::size_t calls_before = standins.calls().size();
    const StreamsResult r = vexlo({"log.txt", "w/"});
    EXPECT_EQ(r.status, 0x50);
    const auto calls = standins.calls();
    ASSERT_EQ(calls.size(), calls_before + 1);
    EXPECT_EQ(calls.back().name, "show") << "the first rules, on the log's list";
    EXPECT_EQ(read_file(root.path() / "w/LIST.VXL"), stale);
    EXPECT_EQ(read_file(root.path() / "w/MINE.TXT"), "the user's own\n");
    EXPECT_FALSE(fs::exists(root.path() / "w/A.TXT")) << "restored, run and deleted";
    // It was there before the run: told as a file that was kept.
    EXPECT_EQ(r.err, "vexlo: 1 file was already in w/ and was kept; use an empty work directory\n" +
                         c.extra_err);
  }
}

// Instruction-file names fit the restored files in any case: "a.txt" runs
// the restored A.TXT under its name on disk. A name that no restored file
// fits, the user's own file among them, gets no command, a line and 0x10.
TEST_F(Guard, InstructionFileNamesFitInAnyCase) {
  install("??? = show $FILE$\n");
  fs::create_directories(root.path() / "w");
  root.write("w/NOTE.TXT", "the user's note\n");
  source("A.TXT", "new\n");
  source("LIST.VXL", "a.txt 5\r\nnote.txt 5\r\nNOTHERE.TXT 5\r\n");
  root.write("log.txt", carry({"A.TXT", "LIST.VXL"}));
  const StreamsResult r = vexlo({"log.txt", "w/"});
  EXPECT_EQ(r.status, 0x10);
  EXPECT_EQ(calls_of("show"), (Calls{{"w/A.TXT"}}));
  EXPECT_FALSE(fs::exists(root.path() / "w/A.TXT")) << "restored, run and deleted";
  EXPECT_EQ(read_file(root.path() / "w/NOTE.TXT"), "the user's note\n");
  EXPECT_TRUE(fs::exists(root.path() / "w/LIST.VXL")) << "out of the run once adopted";
  EXPECT_EQ(r.err,
            "vexlo: note.txt was not restored by this run: listed, but not opened and not "
            "deleted\nvexlo: NOTHERE.TXT was not restored by this run: listed, but not opened "
            "and not deleted\n");
}

// A program ended by a signal gets a line naming it and the signal on
// standard error; standard output is what it is when the program exits.
TEST_F(Guard, AProgramEndedByASignalIsToldOnStandardError) {
  install("<******-->??? = show $FILE$\n");
  source("A.TXT", "new\n");
  root.write("log.txt", carry({"A.TXT"}));
  fs::create_directories(root.path() / "w");
  standins.script_exits("show", {"0"});
  const StreamsResult plain = vexlo({"log.txt", "w/"});
  EXPECT_EQ(plain.status, 0x00);
  EXPECT_EQ(plain.err, "");

  fs::remove_all(root.path() / "w");
  fs::create_directories(root.path() / "w");
  standins.script_exits("show", {"sig 9"});
  const StreamsResult killed = vexlo({"log.txt", "w/"});
  EXPECT_EQ(killed.status, 0x08) << "a command ended by a signal is no success";
  EXPECT_EQ(killed.out, plain.out);
  EXPECT_EQ(killed.err, "vexlo: show was ended by signal 9 (Killed)\n");
  EXPECT_EQ(read_file(root.path() / "w/A.TXT"), "new\n");

  // The decoder itself (a stand-in here: the real one is not killed at will).
  fs::remove_all(root.path() / "w");
  fs::create_directories(root.path() / "w");
  fs::remove(own / "ish");
  standins.install("ish");
  standins.script_exits("ish", {"sig 15"});
  const StreamsResult decoder = vexlo({"log.txt", "w/"});
  EXPECT_EQ(decoder.status, 0x18);
  EXPECT_NE(decoder.err.find("vexlo: ish was ended by signal 15 (Terminated)\n"), std::string::npos)
      << decoder.err;
}

}  // namespace
}  // namespace e2e
