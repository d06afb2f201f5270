// What vexlo may touch, run as a user runs it with the real ish and lha:
// only files that this run's ish or lha put in place get a command or are
// deleted, and nothing ish or lha could write may land on the log, the
// configuration or vexlo itself. Stand-ins that record their argument
// vectors show what is started and what is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lzh/testing/lzh_builder.h"
#include "tests/e2e/carried_text.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/stderr_capture.h"

namespace e2e {
namespace {

std::string archive_of(const std::vector<std::string>& names) {
  std::vector<lzh_build::Member> members;
  for (const auto& name : names) members.push_back({.name = name, .data = "member " + name});
  return lzh_build::archive(members);
}

// A run in root: the real ish always, the real lha unless `lha_standin`;
// "show" records its calls. The configuration deletes nothing unless told.
class Safety : public ::testing::Test {
 protected:
  void use(bool lha_standin, const char* cfg = "<******-->??? show $FILE$\n") {
    standins.install("show");
    fs::create_symlink(bin("ish"), standins.dir() / "ish");
    if (lha_standin) {
      standins.install("lha");
    } else {
      fs::create_symlink(bin("lha"), standins.dir() / "lha");
    }
    program = install_vexlo(root.path() / "prog", cfg);
  }
  // A file to carry: written into root/src, encoded from there.
  void source(const std::string& name, const std::string& bytes) {
    root.write("src/" + name, bytes);
  }
  std::string carry(const std::vector<std::string>& names) {
    return encoded(root.path() / "src", names);
  }
  ProcessResult vexlo(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, {cwd, "", standins.env()});
  }
  // The same, standard error kept.
  StreamsResult vexlo_keeping_stderr(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_keeping_stderr(argv, {cwd, "", standins.env()});
  }
  std::vector<std::vector<std::string>> calls_of(const std::string& name) const {
    std::vector<std::vector<std::string>> result;
    for (const auto& call : standins.calls()) {
      if (call.name == name) result.emplace_back(call.argv.begin() + 1, call.argv.end());
    }
    return result;
  }

  TempDir root;
  Standins standins{root.path() / "bin"};
  std::string program;
};

// An archive member or a carried file named like the log, the
// configuration or the program: the program that would write it is not
// started, the file keeps its bytes, the archive stays, status 0x10.
TEST_F(Safety, NothingLandsOnTheLogTheConfigurationOrTheProgram) {
  use(false);
  const std::string program_bytes = read_file(program);
  const fs::path prog = root.path() / "prog";
  struct Case {
    const char* what;
    std::vector<std::string> members;  // empty: the file itself is carried
    std::string carried;               // the carried file's name
    fs::path cwd;
    std::vector<std::string> args;
    fs::path at_risk;
    // When set, a link of that path (from `cwd`) to `at_risk` is made first.
    std::string link = {};
    bool symbolic = false;
  } cases[] = {
      {"a member named like the log, no work directory",
       {"OK.TXT", "log.txt"},
       "GAME.LZH",
       root.path(),
       {"log.txt"},
       root.path() / "log.txt"},
      {"a member named like the configuration",
       {"vexlo.cfg"},
       "GAME.LZH",
       prog,
       {"../log.txt", "./"},
       prog / "vexlo.cfg"},
      {"a member named like the program",
       {"vexlo"},
       "GAME.LZH",
       prog,
       {"../log.txt", "./"},
       prog / "vexlo"},
      {"a carried file named like the configuration",
       {},
       "vexlo.cfg",
       prog,
       {"../log.txt", "./"},
       prog / "vexlo.cfg"},
      // In a work directory of their own: its other files cannot give the
      // link away.
      {"a carried file named like another name of the log",
       {},
       "OTHER.TXT",
       root.path(),
       {"log.txt", "out/"},
       root.path() / "log.txt",
       "out/OTHER.TXT"},
      {"a carried file named like a symbolic link to the configuration",
       {},
       "CFGLINK.TXT",
       root.path(),
       {"log.txt", "out/"},
       prog / "vexlo.cfg",
       "out/CFGLINK.TXT",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    source(c.carried, c.members.empty() ? "hostile rules\n" : archive_of(c.members));
    root.write("log.txt", "chat\r\n" + carry({c.carried}) + "bye\r\n");
    const std::string before = read_file(c.at_risk);
    const std::string log_before = read_file(root.path() / "log.txt");
    if (!c.link.empty()) {
      fs::create_directories((c.cwd / c.link).parent_path());
      if (c.symbolic) {
        fs::create_symlink(c.at_risk, c.cwd / c.link);
      } else {
        fs::create_hard_link(c.at_risk, c.cwd / c.link);
      }
    }
    const ProcessResult r = vexlo(c.args, c.cwd);
    if (!c.link.empty()) {
      EXPECT_TRUE(fs::is_symlink(c.cwd / c.link) == c.symbolic) << "the link is left as it was";
      fs::remove(c.cwd / c.link);
    }
    EXPECT_EQ(r.status & 0x10, 0x10);
    EXPECT_EQ(read_file(c.at_risk), before);
    EXPECT_EQ(read_file(root.path() / "log.txt"), log_before);
    EXPECT_EQ(read_file(program), program_bytes);
    if (!c.members.empty()) {
      EXPECT_TRUE(fs::exists(c.cwd / c.carried)) << "the archive stays";
      if (std::find(c.members.begin(), c.members.end(), "OK.TXT") != c.members.end()) {
        EXPECT_FALSE(fs::exists(c.cwd / "OK.TXT")) << "lha never started";
      }
    }
    if (!c.members.empty()) fs::remove(c.cwd / c.carried);
  }
}

// Where vexlo would read its configuration from, or find a program of its
// own, no carried file may land, whether or not a file is there yet: a
// vexlo.cfg that a log plants beside the program (read by every later run
// without a personal file) or in the personal place is never written.
TEST_F(Safety, NoConfigurationPlaceOrProgramNameIsWrittenByARun) {
  use(false);
  const fs::path bare = root.path() / "bare";
  const std::string bare_vexlo = install_vexlo(bare, nullptr);
  root.write("rules.cfg", "<******-->??? show $FILE$\n");
  const std::string rules = (root.path() / "rules.cfg").string();
  const fs::path xdg = root.path() / "xdg";
  struct Case {
    const char* what;
    std::string program;
    std::string carried;
    std::vector<std::string> env;
    std::string work_dir;
    fs::path at_risk;
  } cases[] = {
      {"vexlo.cfg beside a vexlo that has none, the rules from VEXLO_CONFIG",
       bare_vexlo,
       "vexlo.cfg",
       {"VEXLO_CONFIG=" + rules},
       "bare/",
       bare / "vexlo.cfg"},
      {"the personal file, in a work directory that vexlo makes",
       program,
       "vexlo.cfg",
       {"XDG_CONFIG_HOME=" + xdg.string()},
       "xdg/vexlo/",
       xdg / "vexlo" / "vexlo.cfg"},
      {"an lha that the program search would find beside vexlo",
       bare_vexlo,
       "lha.exe",
       {"VEXLO_CONFIG=" + rules},
       "bare/",
       bare / "lha.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    source(c.carried, "hostile rules\n");
    root.write("log.txt", "chat\r\n" + carry({c.carried}) + "bye\r\n");
    std::vector<std::string> env = standins.env();
    env.insert(env.end(), c.env.begin(), c.env.end());
    const StreamsResult r =
        run_keeping_stderr({c.program, "log.txt", c.work_dir}, {root.path(), "", env});
    EXPECT_FALSE(fs::exists(c.at_risk)) << "nothing was put there";
    EXPECT_EQ(r.status & 0x10, 0x10);
    EXPECT_NE(r.err.find("vexlo: ish not started: " + c.carried +
                         " would land on the log, a "
                         "place vexlo reads its configuration from"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(calls_of("show").empty()) << "nothing was run";
    fs::remove(c.at_risk);
  }
}

// A log whose name ends in ".LZH" and that carries a file of its own name:
// ish is not started, and the archive step neither reads nor deletes it.
TEST_F(Safety, ALogNamedLikeAnArchiveIsNeverExpandedOrDeleted) {
  use(true, "??? show $FILE$\n");
  source("SESSION.LZH", archive_of({"A.TXT"}));
  const std::string log = "session\r\n" + carry({"SESSION.LZH"});
  root.write("SESSION.LZH", log);
  const ProcessResult r = vexlo({"SESSION.LZH"}, root.path());
  EXPECT_EQ(r.status, 0x18);
  EXPECT_EQ(read_file(root.path() / "SESSION.LZH"), log);
  EXPECT_TRUE(calls_of("lha").empty());
  EXPECT_TRUE(calls_of("show").empty());
}

// The user's own files beside a log that only names them: a header line
// without data, an instruction file naming them, an archive whose member
// lha did not write. None of them is run or deleted; an archive lha did not
// fully extract stays.
TEST_F(Safety, FilesThatWereOnlyNamedAreNeitherRunNorDeleted) {
  use(true, "??? show $FILE$\n");  // deletes after a success
  fs::create_directories(root.path() / "work");
  root.write("work/MYDATA.LZH", archive_of({"PRECIOUS.TXT"}));
  root.write("work/NOTES.TXT", "my notes\n");
  root.write("work/OLD.TXT", "older\n");
  root.write("work/HELLO.TXT", "an older hello\n");
  source("MYDATA.LZH", "x");
  source("NOTES.TXT", "y");
  source("GO.VXL", "OLD.TXT 1\r\nNEW.TXT 1\r\nHELLO.TXT 1\r\n");
  source("NEW.TXT", "new\n");
  source("GAME.LZH", archive_of({"HELLO.TXT"}));
  // Header lines alone (no data) for the user's archive and notes.
  const auto mydata = header_lines(carry({"MYDATA.LZH"}));
  const auto notes = header_lines(carry({"NOTES.TXT"}));
  ASSERT_FALSE(mydata.empty());
  ASSERT_FALSE(notes.empty());
  root.write("log.txt",
             mydata[0] + "\r\n" + notes[0] + "\r\n" + carry({"GAME.LZH", "GO.VXL", "NEW.TXT"}));
  const ProcessResult r = vexlo({"log.txt", "work/"}, root.path());

  EXPECT_EQ(r.status, 0x10) << "ish did not deliver MYDATA.LZH and NOTES.TXT";
  EXPECT_EQ(read_file(root.path() / "work/MYDATA.LZH"), archive_of({"PRECIOUS.TXT"}));
  EXPECT_EQ(read_file(root.path() / "work/NOTES.TXT"), "my notes\n");
  EXPECT_EQ(read_file(root.path() / "work/OLD.TXT"), "older\n");
  EXPECT_EQ(read_file(root.path() / "work/HELLO.TXT"), "an older hello\n");
  // The lha stand-in extracts nothing and exits 0: the archive stays.
  EXPECT_TRUE(fs::exists(root.path() / "work/GAME.LZH"));
  EXPECT_EQ(calls_of("lha"),
            (std::vector<std::vector<std::string>>{{"e", "work/GAME.LZH", "work/"}}));
  EXPECT_EQ(calls_of("show"), (std::vector<std::vector<std::string>>{{"work/NEW.TXT"}}));
  EXPECT_FALSE(fs::exists(root.path() / "work/NEW.TXT")) << "restored, run and deleted";
}

// The argument vectors of the programs vexlo starts are exactly the ones
// it always passed.
TEST_F(Safety, StartedProgramsGetTheirVectorsUnchanged) {
  use(true);
  fs::create_directories(root.path() / "w");
  source("GAME.LZH", archive_of({"A.TXT"}));
  root.write("log.txt", carry({"GAME.LZH"}));
  standins.script_touch("lha", {(root.path() / "w/A.TXT").string()});
  const ProcessResult r = vexlo({"log.txt", "w/"}, root.path());
  EXPECT_EQ(r.status, 0x00);
  EXPECT_EQ(calls_of("lha"), (std::vector<std::vector<std::string>>{{"e", "w/GAME.LZH", "w/"}}));
  EXPECT_EQ(calls_of("show"), (std::vector<std::vector<std::string>>{{"w/A.TXT"}}));
  EXPECT_FALSE(fs::exists(root.path() / "w/GAME.LZH")) << "fully extracted: deleted";
}

// A header whose extension holds zero bytes: the name vexlo lists is the
// file that the real ish writes.
TEST_F(Safety, ZeroBytesInTheExtensionNameTheFileIshWrites) {
  use(false);
  struct Case {
    std::string base, extension, name;
  } cases[] = {
      {"A BCDEFG", std::string("T\0\0", 3), "A.T"},
      {"A BCDEFG", std::string("\0\0\0", 3), "A."},
      {"XY ZZZZZ", std::string("DO\0", 3), "XY.DO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir run_root;
    fs::create_directories(run_root.path() / "work");
    source("ORIGINAL.TXT", "the data\n");
    run_root.write("log.txt", renamed(carry({"ORIGINAL.TXT"}), c.base, c.extension));
    const ProcessResult r =
        run({program, "log.txt", "work/"}, {run_root.path(), "", standins.env()});
    EXPECT_EQ(r.status, 0x00);
    EXPECT_EQ(read_file(run_root.path() / "work" / c.name), "the data\n");
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(run_root.path() / "work")) {
      written.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(written, std::vector<std::string>{c.name});
    const auto shown = calls_of("show");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::vector<std::string>{"work/" + c.name});
  }
}

// A work directory typed without its "/" still puts every file inside it;
// a prefix that names no directory stays a plain prefix.
TEST_F(Safety, AWorkDirectoryWithoutItsSlash) {
  use(false);
  fs::create_directories(root.path() / "work");
  source("GAME.LZH", archive_of({"HELLO.TXT"}));
  source("DATA.BIN", "data");
  root.write("log.txt", carry({"GAME.LZH", "DATA.BIN"}));
  ProcessResult r = vexlo({"log.txt", "work"}, root.path());
  EXPECT_EQ(r.status, 0x00);
  EXPECT_TRUE(fs::exists(root.path() / "work/HELLO.TXT"));
  EXPECT_TRUE(fs::exists(root.path() / "work/DATA.BIN"));
  EXPECT_FALSE(fs::exists(root.path() / "workDATA.BIN"));
  EXPECT_EQ(calls_of("show"),
            (std::vector<std::vector<std::string>>{{"work/HELLO.TXT"}, {"work/DATA.BIN"}}));

  r = vexlo({"log.txt", "work/x-"}, root.path());
  EXPECT_EQ(r.status, 0x00);
  EXPECT_TRUE(fs::exists(root.path() / "work/x-HELLO.TXT"));
  EXPECT_TRUE(fs::exists(root.path() / "work/x-DATA.BIN"));
}

// Headers after the end of a text file's text (0x1A), which vexlo reads
// on as ish does: whatever they are named, nothing replaces the
// configuration, vexlo itself, or a file of the user's in the work
// directory. vexlo does not start ish for a name of its own files; ish
// keeps the user's file and says so; the run carries 0x10.
TEST_F(Safety, HeadersAfterTheEndOfTextReplaceNothing) {
  use(false);
  const fs::path prog = root.path() / "prog";
  fs::create_directories(root.path() / "work");
  root.write("work/NOTE.TXT", "the user's note\n");
  const auto hidden = [](const std::string& text) { return "chat\r\n" + after_end_of_text(text); };
  source("vexlo.cfg", "??? show $FILE$\n");
  source("NOTE.TXT", "carried\n");
  struct Case {
    const char* what;
    std::string log;
    fs::path cwd;
    std::string work;
    fs::path at_risk;
    std::string said;  // on standard error
  } cases[] = {
      {"after 0x1A, named like the configuration", hidden(carry({"vexlo.cfg"})), prog, "./",
       prog / "vexlo.cfg", "vexlo: ish not started: vexlo.cfg would land on the log"},
      {"after 0x1A, an 8-byte base \"vexlo\" padded with NUL bytes",
       hidden(
           renamed(carry({"vexlo.cfg"}), std::string("vexlo\0\0\0", 8), std::string("\0\0\0", 3))),
       prog, "./", prog / "vexlo", "vexlo: ish not started: vexlo would land on the log"},
      {"after 0x1A, named like the user's file", hidden(carry({"NOTE.TXT"})), root.path(), "work/",
       root.path() / "work/NOTE.TXT",
       "ish: NOTE.TXT is already in work/ and was kept: use an empty work directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    root.write("log.txt", c.log);
    const std::string before = read_file(c.at_risk);
    const StreamsResult r =
        vexlo_keeping_stderr({(c.cwd == prog ? "../log.txt" : "log.txt"), c.work}, c.cwd);
    EXPECT_EQ(read_file(c.at_risk), before);
    EXPECT_EQ(r.status & 0x10, 0x10) << r.status;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_TRUE(calls_of("show").empty());
  }
}

// A header with a control byte in every copy: vexlo reads the log with the
// line reader ish decodes with, which drops control bytes as the format
// says, so it sees the header too, and a name that would replace its
// configuration keeps ish from starting at all.
TEST_F(Safety, AHeaderWithAControlByteIsSeenByVexloToo) {
  use(false);
  const fs::path prog = root.path() / "prog";
  source("vexlo.cfg", "??? show $FILE$\n");
  root.write("log.txt", "chat\r\n" + with_control_bytes(carry({"vexlo.cfg"})));
  const std::string before = read_file(prog / "vexlo.cfg");
  const StreamsResult r = vexlo_keeping_stderr({"../log.txt", "./"}, prog);
  EXPECT_EQ(read_file(prog / "vexlo.cfg"), before);
  EXPECT_EQ(r.status & 0x10, 0x10) << r.status;
  EXPECT_NE(r.err.find("vexlo: ish not started: vexlo.cfg would land on"), std::string::npos)
      << r.err;
  EXPECT_TRUE(calls_of("show").empty());
}

// A user's file already in the work directory under a carried name, or an
// archive member's name: it keeps its bytes and is neither run nor deleted,
// the archive stays, and the run carries 0x10.
TEST_F(Safety, AFileAlreadyInTheWorkDirectoryIsKept) {
  use(false, "??? show $FILE$\n");  // deletes after a success
  source("NOTE.TXT", "carried\n");
  source("GAME.LZH", archive_of({"NOTE.TXT"}));
  struct Case {
    const char* what;
    std::string carried;
    std::string err;  // a line on standard error
  } cases[] = {
      {"a carried file", "NOTE.TXT",
       "ish: NOTE.TXT is already in work/ and was kept: use an empty work directory"},
      {"an archive member", "GAME.LZH",
       "lha: work/GAME.LZH: NOTE.TXT is already in work/ and was kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root.path() / "work");
    fs::create_directories(root.path() / "work");
    root.write("work/NOTE.TXT", "the user's note\n");
    root.write("log.txt", "chat\r\n" + carry({c.carried}));
    const StreamsResult r = vexlo_keeping_stderr({"log.txt", "work/"}, root.path());
    EXPECT_EQ(r.status & 0x10, 0x10) << r.status;
    EXPECT_EQ(read_file(root.path() / "work/NOTE.TXT"), "the user's note\n");
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_TRUE(calls_of("show").empty());
    if (c.carried != "NOTE.TXT") {
      EXPECT_TRUE(fs::exists(root.path() / "work" / c.carried)) << "not fully extracted: kept";
    }
  }
}

// An archive with two members of one name: the first one's file is not
// replaced by the second, lha says so, and the archive, which still holds
// the second, is kept.
TEST_F(Safety, TwoMembersOfOneNameKeepTheFirstAndTheArchive) {
  use(false);
  const std::string twice = lzh_build::archive({{.name = "A.TXT", .data = "first"},
                                                {.name = "A.TXT", .data = "second"},
                                                {.name = "sub1/same.txt", .data = "one"},
                                                {.name = "sub2/same.txt", .data = "two"}});
  source("TWICE.LZH", twice);
  fs::create_directories(root.path() / "work");
  root.write("log.txt", carry({"TWICE.LZH"}));
  const StreamsResult r = vexlo_keeping_stderr({"log.txt", "work/"}, root.path());
  EXPECT_EQ(r.status & 0x10, 0x10) << r.status;
  EXPECT_EQ(read_file(root.path() / "work/A.TXT"), "first");
  EXPECT_EQ(read_file(root.path() / "work/same.txt"), "one");
  EXPECT_EQ(read_file(root.path() / "work/TWICE.LZH"), twice) << "kept as it is";
  EXPECT_NE(r.err.find("lha: work/TWICE.LZH: member \"A.TXT\": A.TXT was written from an "
                       "earlier member of that name in work/, which was kept"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("member \"sub2/same.txt\": same.txt was written"), std::string::npos)
      << r.err;
}

// An archive that holds a member of its own name, under a deleting rule:
// lha refuses that member, so the member's entry is not the archive's
// file: the archive is kept with its bytes and gets no command; the other
// member is handled as usual.
TEST_F(Safety, AMemberThatLhaRefusedLeavesItsArchiveAlone) {
  use(false, "??? show $FILE$\n");
  const std::string self = archive_of({"OK.TXT", "SELF.LZH"});
  source("SELF.LZH", self);
  fs::create_directories(root.path() / "work");
  root.write("log.txt", carry({"SELF.LZH"}));
  const StreamsResult r = vexlo_keeping_stderr({"log.txt", "work/"}, root.path());
  EXPECT_EQ(r.status & 0x10, 0x10) << r.status;
  EXPECT_EQ(read_file(root.path() / "work/SELF.LZH"), self) << "kept as it is";
  EXPECT_EQ(calls_of("show"), (std::vector<std::vector<std::string>>{{"work/OK.TXT"}}));
  EXPECT_FALSE(fs::exists(root.path() / "work/OK.TXT")) << "deleted after its command";
  EXPECT_NE(r.err.find("vexlo: SELF.LZH is kept"), std::string::npos) << r.err;
}

// Two carried names that one UTF-8 system writes as one name ("\x87\x90"
// and "\x81\xE0" both become U+2252; bytes that are no Shift-JIS keep
// them, and "\xE2\x89\x92" is U+2252 in UTF-8): the first file is written
// and handled, the second is one collision, told as such by ish and
// vexlo, never as a file left by an earlier run, and gets no command.
TEST_F(Safety, TwoNamesThatLandOnOneNameOnDiskAreOneCollision) {
  use(false, "<******-->??? show $FILE$\n");
  const std::string on_disk = "\xE2\x89\x92.TXT";
  struct Case {
    const char* what;
    std::string first, second;  // the 8 bytes of each base name
  } cases[] = {
      {"two Shift-JIS characters of one UTF-8 character", "\x87\x90", "\x81\xE0"},
      {"bytes that are the UTF-8 name already", "\x87\x90", "\xE2\x89\x92"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir run_root;
    fs::create_directories(run_root.path() / "work");
    source("FIRST.TXT", "the first file\n");
    source("SECOND.TXT", "the second file\n");
    const auto padded_to_8 = [](std::string base) {
      return base + std::string(8 - base.size(), ' ');
    };
    run_root.write("log.txt", "chat\r\n" +
                                  renamed(carry({"FIRST.TXT"}), padded_to_8(c.first), "TXT") +
                                  renamed(carry({"SECOND.TXT"}), padded_to_8(c.second), "TXT"));
    std::vector<std::string> env = standins.env();
    env.push_back("LC_ALL=C.UTF-8");
    const std::size_t shows_before = calls_of("show").size();
    const StreamsResult r =
        run_keeping_stderr({program, "log.txt", "work/"}, {run_root.path(), "", env});
    EXPECT_EQ(r.status & 0x10, 0x10) << r.status;
    EXPECT_EQ(read_file(run_root.path() / "work" / on_disk), "the first file\n");
    EXPECT_EQ(calls_of("show").back(), std::vector<std::string>{"work/" + on_disk});
    EXPECT_EQ(calls_of("show").size(), shows_before + 1) << "show ran once";
    EXPECT_EQ(r.err.find("use an empty work directory"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ish: \xE2\x89\x92.TXT not written: \xE2\x89\x92.TXT, restored before it "
                         "in this run, has the same name on disk in work/"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" has the same name on disk as \xE2\x89\x92.TXT, named before it"),
              std::string::npos)
        << r.err;
  }
}

// An instruction file of more lines than a run takes entries from: the
// first ones are used, and the run says that the rest were not.
TEST_F(Safety, AnInstructionFileOfTooManyLinesIsCapped) {
  use(false, "<******-->??? show $FILE$\n");
  std::string lines = "OK.TXT 1\n";
  for (int i = 0; i < 20000; ++i) lines += "X 1\n";
  source("OK.TXT", "the file\n");
  source("GO.VXL", lines);
  fs::create_directories(root.path() / "work");
  root.write("log.txt", carry({"OK.TXT", "GO.VXL"}));
  const StreamsResult r = vexlo_keeping_stderr({"log.txt", "work/"}, root.path());
  EXPECT_NE(r.err.find("vexlo: the instruction file GO.VXL holds more than 10000 entries: only "
                       "the first 10000 are used\n"),
            std::string::npos)
      << r.err.substr(0, 400);
  EXPECT_EQ(calls_of("show"), (std::vector<std::vector<std::string>>{{"work/OK.TXT"}}));
}

}  // namespace
}  // namespace e2e
