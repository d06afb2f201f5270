// The programs on a system whose locale's character set is UTF-8: their
// own lines reach a pipe in UTF-8 (carried Shift-JIS names converted, the
// host's own UTF-8 text left as it is), ish writes a UTF-8 file name into
// a header in Shift-JIS; under the C locale every byte stays as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ishformat/codec/jis7.h"
#include "lzh/testing/lzh_builder.h"
#include "qorvet/testing/ray_files.h"
#include "tests/e2e/carried_text.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/stderr_capture.h"

namespace e2e {
namespace {

const std::vector<std::string> k_utf8 = {"LC_ALL=C.UTF-8"};
const std::vector<std::string> k_c = {"LC_ALL=C"};
// "テスト" in Shift-JIS and in UTF-8.
const std::string k_test_sjis = "\x83\x65\x83\x58\x83\x67";
const std::string k_test_utf8 = "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";

StreamsResult run_in(const fs::path& dir, const std::vector<std::string>& argv,
                     const std::vector<std::string>& env) {
  return run_keeping_stderr(argv, {dir, "", env});
}

// The name fields (8 + 3 bytes) of the first header line of `text`.
std::string header_name_fields(const std::string& text) {
  const std::vector<std::string> headers = header_lines(text);
  if (headers.empty()) return {};
  ish::Jis7Record record;
  if (!ish::decode_jis7(headers.front(), record)) return {};
  return std::string(record.begin() + 12, record.begin() + 23);
}

TEST(Utf8Output, IshsResultLineShowsAShiftJisNameInUtf8) {
  TempDir temp;
  temp.write("in/a.txt", "hello");
  temp.write("log.txt", renamed(encoded(temp.path() / "in", {"a.txt"}), k_test_sjis + "  ", "TXT"));
  for (const auto& [env, name] : {std::pair{k_utf8, k_test_utf8}, std::pair{k_c, k_test_sjis}}) {
    fs::remove_all(temp.path() / "out");
    fs::create_directories(temp.path() / "out");
    const StreamsResult r = run_in(temp.path(), {bin("ish"), "-d", "out", "log.txt"}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, name + ".TXT 5 ok\n") << env[0];
  }
}

// ish -e: a UTF-8 name goes into the header in Shift-JIS, cut between
// characters; one without a Shift-JIS form keeps its bytes, cut between
// its UTF-8 characters; under C the bytes are taken as they are.
TEST(Utf8Output, IshEncodesAUtf8NameInShiftJis) {
  TempDir temp;
  // "日本語の名前" (12 bytes in Shift-JIS, cut after "日本語の")
  const std::string long_utf8 =
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D";
  const std::string long_sjis_cut = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC";
  const std::string smiles = "a\xF0\x9F\x98\x80\xF0\x9F\x98\x80";  // no Shift-JIS form
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> env;
    std::string fields;  // 8 + 3 bytes, space-padded
    std::string note;    // on standard error
  } cases[] = {
      {"converted", k_test_utf8 + ".txt", k_utf8, k_test_sjis + "  txt", ""},
      {"converted and cut", long_utf8 + ".txt", k_utf8, long_sjis_cut + "txt",
       "ish: " + long_utf8 +
           ".txt will be restored as \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81"
           "\xAE.txt (an ISH header holds an 8+3 name)\n"},
      {"no Shift-JIS form", smiles + ".txt", k_utf8, "a\xF0\x9F\x98\x80   txt",
       "ish: " + smiles +
           ".txt will be restored as a\xF0\x9F\x98\x80.txt (an ISH header holds an "
           "8+3 name)\n"},
      {"the C locale", k_test_utf8 + ".txt", k_c, k_test_utf8.substr(0, 8) + "txt",
       "ish: " + k_test_utf8 + ".txt will be restored as " + k_test_utf8.substr(0, 8) +
           ".txt (an ISH header holds an 8+3 name)\n"},
  };
  for (const Case& c : cases) {
    temp.write(c.file, "data");
    const StreamsResult r = run_in(temp.path(), {bin("ish"), "-e", "jis7", c.file}, c.env);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(header_name_fields(r.out), c.fields) << c.what;
    EXPECT_EQ(r.err, c.note) << c.what;
  }
}

TEST(Utf8Output, LhasLinesShowAShiftJisMemberInUtf8) {
  TempDir temp;
  lzh_build::Member bad{.name = k_test_sjis + ".TXT", .data = "data"};
  bad.crc_override = true;
  bad.crc = 1;
  temp.write("a.lzh", lzh_build::archive({bad}));
  fs::create_directories(temp.path() / "w");
  for (const auto& [env, name] : {std::pair{k_utf8, k_test_utf8}, std::pair{k_c, k_test_sjis}}) {
    const StreamsResult r = run_in(temp.path(), {bin("lha"), "e", "a.lzh", "w/"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lha: a.lzh: member \"" + name + ".TXT\": -lh0- data: CRC error\n") << env[0];
  }
}

TEST(Utf8Output, QorvetWritesUtf8ThroughAPipe) {
  using namespace std::string_literals;
  TempDir temp;
  temp.write("demo.ray", qorvet::testing::ray_with_block("C\x83\x66\x83\x82\0"s));
  // "F:Command(デモ);"
  const StreamsResult utf8 = run_in(temp.path(), {bin("qorvet"), "demo"}, k_utf8);
  EXPECT_NE(utf8.out.find("F:Command(\xE3\x83\x87\xE3\x83\xA2);\r\n"), std::string::npos)
      << utf8.out;
  const StreamsResult c = run_in(temp.path(), {bin("qorvet"), "demo"}, k_c);
  EXPECT_NE(c.out.find("F:Command(\x83\x66\x83\x82);\r\n"), std::string::npos) << c.out;
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// "ﾃｽﾄ" in half-width katakana: its Shift-JIS bytes would pass for UTF-8.
const std::string k_kana_sjis = "\xC3\xBD\xC4";
const std::string k_kana_utf8 = "\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84";
// "テ"
const std::string k_te_sjis = "\x83\x65";
const std::string k_te_utf8 = "\xE3\x83\x86";

// The names of the files in `dir`, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A run with the real ish and lha: under a UTF-8 locale the carried files
// are written under their UTF-8 names and the commands get those paths
// (deletion and a name without its extension too); a name that does not
// convert keeps its bytes; under the C locale every name keeps its bytes.
TEST(Utf8Names, FilesGetUtf8NamesOnDiskAndInTheCommands) {
  const std::string odd = "x\xA0";  // no Shift-JIS character
  struct Case {
    const char* what;
    std::vector<std::string> env;
    std::string text, kana, te;  // the names of the three files on disk
  } cases[] = {
      {"UTF-8", k_utf8, k_test_utf8, k_kana_utf8, k_te_utf8},
      {"C", k_c, k_test_sjis, k_kana_sjis, k_te_sjis},
  };
  for (const Case& c : cases) {
    TempDir root;
    Standins standins(root.path() / "bin");
    standins.install("show");
    fs::create_symlink(bin("ish"), standins.dir() / "ish");
    fs::create_symlink(bin("lha"), standins.dir() / "lha");
    const std::string program = install_vexlo(root.path() / "prog",
                                              "<******--> txt = show $FILE$\n"
                                              "doc = show $FILE$\n"
                                              "<*-****--> bin = show $FILE$\n"
                                              "<******--> dat = show $FILE$\n");
    root.write("in/" + k_test_sjis + ".TXT", "text\n");
    root.write("in/A.LZH", lzh_build::archive({{.name = k_kana_sjis + ".DOC", .data = "doc"},
                                               {.name = k_te_sjis + ".BIN", .data = "bin"},
                                               {.name = odd + ".DAT", .data = "dat"}}));
    root.write("log.txt", encoded(root.path() / "in", {k_test_sjis + ".TXT", "A.LZH"}));
    fs::create_directories(root.path() / "work");

    RunOptions options{root.path(), "", standins.env()};
    options.env.insert(options.env.end(), c.env.begin(), c.env.end());
    // The dry run names the same paths.
    const ProcessResult listed = run({program, "--list", "log.txt", "work/"}, options);
    EXPECT_NE(listed.out.find(c.text + ".TXT  5 bytes  rule \"txt\" (line 1): show work/" + c.text +
                              ".TXT;"),
              std::string::npos)
        << c.what << ": " << listed.out;
    const ProcessResult r = run({program, "log.txt", "work/"}, options);
    EXPECT_EQ(r.status, 0x00) << c.what;
    EXPECT_NE(r.out.find(c.text + ".TXT 5 ok"), std::string::npos) << c.what << ": " << r.out;
    std::vector<std::vector<std::string>> commands;
    for (auto call : standins.calls()) {
      call.argv[0] = call.name;
      commands.push_back(call.argv);
    }
    EXPECT_EQ(commands, (std::vector<std::vector<std::string>>{{"show", "work/" + c.text + ".TXT"},
                                                               {"show", "work/" + c.kana + ".DOC"},
                                                               {"show", "work/" + c.te},
                                                               {"show", "work/" + odd + ".DAT"}}))
        << c.what;
    // The document's rule deleted it; the archive is gone, every member out.
    std::vector<std::string> left = {c.text + ".TXT", c.te + ".BIN", odd + ".DAT"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(names_in(root.path() / "work"), left) << c.what;
  }
}

}  // namespace
}  // namespace e2e
