// Logs as terminals, pagers, mailers and hosts saved them, and as people
// hold them today (converted to UTF-8, saved as web pages, wrapped behind
// prefixes, with mixed line ends): a binary
// file and a Shift_JIS text file, encoded by the real ish in every mode,
// mangled in every way tests/damage knows. The real ish restores each byte
// for byte; vexlo, starting the real ish, lists each file and runs its
// command on it. What cannot be recovered fails safely: reported damaged,
// nothing written, no command run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ishformat/lines/testing/records.h"
#include "tests/damage/damaged_log.h"
#include "tests/e2e/harness.h"
#include "tests/support/random.h"

namespace e2e {
namespace {

const char* const k_modes[] = {"jis7", "jis8", "sjis", "nonkana"};

// A Shift_JIS text with kanji, hiragana, half-width katakana and ASCII.
std::string sjis_text() {
  const std::string line =
      "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67 "  // nihongo no tekisuto
      "\xb6\xc0\xb6\xc5\xba\xde\xdd\xca\xdf ASCII 0123 (^_^)\r\n";         // katakana
  std::string text;
  for (int i = 0; i < 60; ++i) text += std::to_string(i) + ": " + line;
  return text;
}

struct Carried {
  std::string name;
  std::string bytes;
};

const std::vector<Carried>& carried_files() {
  static const std::vector<Carried> k_files = {{"RAND.BIN", test_support::random_bytes(5000, 7)},
                                               {"SJIS.TXT", sjis_text()}};
  return k_files;
}

ProcessResult ish(const std::vector<std::string>& args, const fs::path& cwd) {
  return run_built("ish", args, {.cwd = cwd, .input = {}, .env = {}, .close_stdin = false});
}

// `argv` run with its standard error in `cwd`/stderr.txt.
ProcessResult keeping_stderr(std::vector<std::string> argv, RunOptions options) {
  argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>stderr.txt"});
  return run(argv, options);
}

// The ISH text of `file` in `mode`, as the real ish writes it.
std::string encoded(const TempDir& temp, const Carried& file, const std::string& mode) {
  temp.write("in/" + file.name, file.bytes);
  const ProcessResult result = ish({"-e", mode, "in/" + file.name}, temp.path());
  EXPECT_EQ(result.status, 0);
  return result.out;
}

// vexlo with a configuration that shows every file, the real ish on PATH.
class VexloWithIsh {
 public:
  explicit VexloWithIsh(const TempDir& root) : m_root(root), m_standins(root.path() / "bin") {
    m_standins.install("show");
    fs::create_symlink(bin("ish"), m_standins.dir() / "ish");
    fs::create_symlink(bin("lha"), m_standins.dir() / "lha");
    m_program = install_vexlo(root.path() / "prog", "<******-->??? show $FILE$\n");
    fs::create_directories(root.path() / "work");
  }

  ProcessResult run_on(const std::string& log) {
    m_root.write("log.txt", log);
    return keeping_stderr({m_program, "log.txt", "work/"}, {m_root.path(), "", m_standins.env()});
  }
  // What the last run wrote to standard error.
  std::string err() const { return read_file(m_root.path() / "stderr.txt"); }

  std::vector<std::string> shown() const {
    std::vector<std::string> files;
    for (const auto& call : m_standins.calls()) {
      if (call.name == "show" && call.argv.size() == 2) files.push_back(call.argv[1]);
    }
    return files;
  }

 private:
  const TempDir& m_root;
  Standins m_standins;
  std::string m_program;
};

// What ish's result line may say after "ok" for a file recovered so: the
// notes of a converted log (each where some line needed it, in this
// order), or exactly one note.
std::vector<std::string> converted_notes(damage::Kind kind) {
  switch (kind) {
    case damage::Kind::utf8:
    case damage::Kind::utf8_jis_trimmed:
    case damage::Kind::utf8_reply:
      return {", UTF-8 converted"};
    case damage::Kind::web_page:
      return {", UTF-8 converted", ", web page text read"};
    default:
      return {};
  }
}

bool note_fits(const std::string& note, const std::vector<std::string>& notes) {
  std::string_view rest = note;
  for (const std::string& n : notes) {
    if (rest.substr(0, n.size()) == n) rest.remove_prefix(n.size());
  }
  return rest.empty();
}

std::string expected_note(damage::Kind kind, const std::string& mode) {
  const bool kanji = mode != "jis7";  // jis7 lines are ASCII, the same in every kanji code
  switch (kind) {
    case damage::Kind::reposted:
      return ", 3 lines repaired from 2 copies";
    case damage::Kind::euc_jp:
      return kanji ? ", EUC-JP converted" : "";
    case damage::Kind::iso_2022_jp:
    case damage::Kind::iso_shifted:
    case damage::Kind::iso_full_width:
      return kanji ? ", ISO-2022-JP converted" : "";
    default:
      return "";
  }
}

TEST(DamagedLogs, EveryKindOfDamageInEveryModeIsRestoredAndHandled) {
  for (const damage::Kind kind : damage::every_kind()) {
    for (const std::string mode : k_modes) {
      for (const Carried& file : carried_files()) {
        const std::string what =
            std::string(damage::name_of(kind)) + ", " + mode + ", " + file.name;
        TempDir temp;
        const std::string log = damage::damaged_log(encoded(temp, file, mode), kind, 3);
        temp.write("log.txt", log);
        fs::create_directories(temp.path() / "out");

        const ProcessResult restored = ish({"-d", "out/", "log.txt"}, temp.path());
        EXPECT_EQ(restored.status, 0) << what;
        const std::string ok = file.name + " " + std::to_string(file.bytes.size()) + " ok";
        if (converted_notes(kind).empty()) {
          EXPECT_EQ(restored.out, ok + expected_note(kind, mode) + "\n") << what;
        } else {
          const bool fits =
              restored.out.rfind(ok, 0) == 0 && restored.out.back() == '\n' &&
              note_fits(restored.out.substr(ok.size(), restored.out.size() - ok.size() - 1),
                        converted_notes(kind));
          EXPECT_TRUE(fits) << what << ": " << restored.out;
        }
        EXPECT_TRUE(read_file(temp.path() / "out" / file.name) == file.bytes) << what;

        VexloWithIsh vexlo(temp);
        const ProcessResult handled = vexlo.run_on(log);
        EXPECT_EQ(handled.status, 0) << what;
        EXPECT_EQ(vexlo.shown(), std::vector<std::string>{"work/" + file.name}) << what;
        EXPECT_TRUE(read_file(temp.path() / "work" / file.name) == file.bytes) << what;
      }
    }
  }
}

// The same file in two logs given together, each copy short of lines of
// one block that the other has: put together and written once.
TEST(DamagedLogs, CopiesInTwoLogsAreMendedTogether) {
  const Carried& file = carried_files()[1];
  TempDir temp;
  const auto lines = damage::log_detail::lines_of(encoded(temp, file, "sjis"));
  temp.write("a.log",
             damage::log_detail::join(damage::log_detail::without(lines, {1, 2, 3}), "\r\n"));
  temp.write("b.log", "chat\r\n" + damage::log_detail::join(
                                       damage::log_detail::without(lines, {30, 31, 32}), "\n"));
  fs::create_directories(temp.path() / "out");
  const ProcessResult restored = ish({"-d", "out/", "a.log", "b.log"}, temp.path());
  EXPECT_EQ(restored.status, 0);
  EXPECT_EQ(restored.out, file.name + " " + std::to_string(file.bytes.size()) +
                              " ok, 3 lines repaired from 2 copies\n");
  EXPECT_TRUE(read_file(temp.path() / "out" / file.name) == file.bytes);
}

// Damage the checks cannot undo: the file is reported damaged, nothing is
// written under its name, and vexlo runs no command on it.
TEST(DamagedLogs, WhatCannotBeRecoveredFailsSafely) {
  const Carried& file = carried_files()[0];
  const struct {
    const char* what;
    const char* mode;
    std::string (*damage)(const std::string& ish_text);
    const char* reason;
  } k_cases[] = {
      {"three lines of a block lost in both copies", "sjis",
       [](const std::string& text) {
         // Both copies lose the same three data lines of the first block.
         const auto lines = damage::log_detail::lines_of(text);
         const auto cut = damage::log_detail::without(lines, {9, 10, 11});
         const std::string copy = damage::log_detail::join(cut, "\r\n");
         return copy + "chat between the copies\r\n" + copy;
       },
       "block 1 cannot be repaired"},
      {"a jis8 text with its 8th bits stripped", "jis8",
       [](const std::string& text) {
         std::string stripped = text;
         for (char& c : stripped) c = static_cast<char>(c & 0x7F);
         return stripped;
       },
       "8th bits stripped"},
      {"UTF-8 with a character that does not convert back in lines of one block", "sjis",
       [](const std::string& text) {
         // An e with an acute accent (no Shift_JIS code) for the 10th
         // character of data lines 5 to 12.
         auto lines = damage::log_detail::lines_of(text);
         std::string log;
         std::size_t encoded = 0;
         for (const std::string& line : lines) {
           std::string u8 = damage::to_utf8(line, damage::Utf8Reading::cp932);
           if (damage::log_detail::is_encoded(line) && ++encoded >= 8 && encoded <= 15) {
             std::size_t at = 0;
             for (int chars = 0; chars < 10; ++chars) {
               const auto c = static_cast<unsigned char>(u8[at]);
               at += c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
             }
             const auto c = static_cast<unsigned char>(u8[at]);
             u8.replace(at, c < 0x80 ? 1 : c < 0xE0 ? 2 : 3, "\xC3\xA9");
           }
           log += u8 + "\r\n";
         }
         return log;
       },
       "converted to UTF-8 with characters that do not convert back"},
  };
  for (const auto& c : k_cases) {
    TempDir temp;
    const std::string log = c.damage(encoded(temp, file, c.mode));
    temp.write("log.txt", log);
    fs::create_directories(temp.path() / "out");
    const ProcessResult restored = ish({"-d", "out/", "log.txt"}, temp.path());
    EXPECT_EQ(restored.status, 1) << c.what;
    EXPECT_EQ(restored.out, file.name + " 5000 damaged: " + c.reason + "\n") << c.what;
    EXPECT_TRUE(fs::is_empty(temp.path() / "out")) << c.what;

    VexloWithIsh vexlo(temp);
    const ProcessResult handled = vexlo.run_on(log);
    EXPECT_NE(handled.status & 0x10, 0) << c.what << ": the decoder failed";
    EXPECT_TRUE(vexlo.shown().empty()) << c.what;
    EXPECT_TRUE(fs::is_empty(temp.path() / "work")) << c.what;
  }
}

// The ISH text of `file` in jis8 with its header copies as "#" lines, as a
// widely used encoder of the time wrote them.
std::string with_jis8_headers(const std::string& ish_text) {
  std::string out;
  for (const std::string& line : damage::log_detail::lines_of(ish_text)) {
    const bool header = !line.empty() && line[0] == '!' && line.size() == 78;
    out += (header ? ish::lines::testing::jis8_header_line(line) : line) + "\r\n";
  }
  return out;
}

// `text` with every line end a CR alone, as a Macintosh saved it.
std::string with_cr_ends(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\n' ? '\r' : text[i];
  }
  return out;
}

// vexlo handles exactly the files the real ish restored: files after a
// Ctrl-Z, a file whose headers are "#" lines, a file posted again after
// another one, an archive posted again, files saved with CR line ends in a
// log of CR LF lines.
TEST(LogsAsIshReadsThem, VexloHandlesEveryFileIshRestored) {
  const Carried& a = carried_files()[0];
  const Carried& b = carried_files()[1];
  TempDir temp;
  const std::string text_a = encoded(temp, a, "sjis");
  const std::string text_b = encoded(temp, b, "jis7");
  temp.write("in/PACK.LZH", read_file(fs::path(VEXLO_TEST_DATA) / "lzh/dos-level0-a/lh1.lzh"));
  const ProcessResult pack = ish({"-e", "jis8", "in/PACK.LZH"}, temp.path());
  ASSERT_EQ(pack.status, 0);
  const struct {
    const char* what;
    std::string log;
    std::string restored;  // ish's report
    std::vector<std::string> shown;
  } cases[] = {
      {"a second file after a Ctrl-Z",
       text_a + "\x1A" + "chat\r\n" + text_b,
       "RAND.BIN 5000 ok\nSJIS.TXT 2930 ok\n",
       {"work/RAND.BIN", "work/SJIS.TXT"}},
      {"a stray Ctrl-Z in a chat line before the file",
       "guest> hi\x1A there\r\n" + text_b,
       "SJIS.TXT 2930 ok\n",
       {"work/SJIS.TXT"}},
      {"a jis8 file whose headers are # lines",
       "chat\r\n" + with_jis8_headers(encoded(temp, a, "jis8")),
       "RAND.BIN 5000 ok\n",
       {"work/RAND.BIN"}},
      {"a file posted again after another file",
       text_a + text_b + "chat\r\n" + text_a,
       "RAND.BIN 5000 ok\nSJIS.TXT 2930 ok\n",
       {"work/RAND.BIN", "work/SJIS.TXT"}},
      {"an archive posted again after another file",
       pack.out + text_b + pack.out,
       "PACK.LZH 7548 ok\nSJIS.TXT 2930 ok\n",
       {"work/GPL-2", "work/SJIS.TXT"}},
      {"files saved with CR line ends pasted one after another into a CR LF log",
       "chat\r\n" + with_cr_ends(text_a + pack.out + text_b) + "chat\r\n",
       "RAND.BIN 5000 ok\nPACK.LZH 7548 ok\nSJIS.TXT 2930 ok\n",
       {"work/RAND.BIN", "work/GPL-2", "work/SJIS.TXT"}},
  };
  for (const auto& c : cases) {
    TempDir run;
    run.write("log.txt", c.log);
    fs::create_directories(run.path() / "out");
    const ProcessResult restored = ish({"-d", "out/", "log.txt"}, run.path());
    EXPECT_EQ(restored.status, 0) << c.what;
    EXPECT_EQ(restored.out, c.restored) << c.what;

    VexloWithIsh vexlo(run);
    const ProcessResult handled = vexlo.run_on(c.log);
    EXPECT_EQ(handled.status, 0) << c.what << ": " << vexlo.err();
    EXPECT_EQ(vexlo.shown(), c.shown) << c.what;
  }
}

// A log without any file: what was looked for, and what the log looks like.
TEST(LogsAsIshReadsThem, NothingFoundSaysWhatTheLogLooksLike) {
  const struct {
    const char* what;
    std::string log;
    std::string looks;
  } cases[] = {
      {"a web page", "<html><body><pre>\xe3\x81\x93\xe3\x82\x93 &amp;</pre></body></html>\n",
       "it looks like a web page, its text is UTF-8"},
      {"UTF-8 chat", "guest> \xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf\r\n",
       "its text is UTF-8"},
      {"Shift_JIS chat", "guest> \x82\xb1\x82\xf1\r\n",
       "its text is Shift_JIS or another kanji code"},
  };
  for (const auto& c : cases) {
    TempDir temp;
    temp.write("log.txt", c.log);
    fs::create_directories(temp.path() / "out");
    const ProcessResult restored =
        keeping_stderr({bin("ish"), "-d", "out/", "log.txt"}, {temp.path(), "", {}, false});
    EXPECT_EQ(restored.status, 0) << c.what;
    EXPECT_EQ(read_file(temp.path() / "stderr.txt"),
              "ish: no ISH header line in log.txt; " + c.looks + "\n")
        << c.what;
    VexloWithIsh vexlo(temp);
    vexlo.run_on(c.log);
    EXPECT_NE(vexlo.err().find("vexlo: no ISH header line in log.txt; " + c.looks + "\n"),
              std::string::npos)
        << c.what << ": " << vexlo.err();
  }
}

}  // namespace
}  // namespace e2e
