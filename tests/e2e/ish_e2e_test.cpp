// The ish program run as vexlo and as people run it: restoring the files of
// real logs into directories, the report it prints and its exit status,
// encoding files and volumes, and what it refuses to do to the directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "ish/codec/crc16.h"
#include "ish/codec/jis7.h"
#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::TempDir;

const std::string k_samples = std::string(VEXLO_TEST_DATA) + "/ish";

std::string sample(const std::string& name) { return e2e::read_file(k_samples + "/" + name); }

e2e::ProcessResult ish(const std::vector<std::string>& args, const fs::path& cwd = {},
                       std::vector<std::string> env = {}) {
  std::vector<std::string> argv{e2e::bin("ish")};
  argv.insert(argv.end(), args.begin(), args.end());
  return e2e::run(argv, {.cwd = cwd, .input = {}, .env = std::move(env), .close_stdin = false});
}

// Names in `dir`, with "@" after a symbolic link and "/" after a directory.
std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      name += "@";
    } else if (entry.is_directory()) {
      name += "/";
    }
    names.insert(name);
  }
  return names;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// `text` (one ISH file with its three header lines at lines 2-4) with the
// name fields of its header replaced by `base` (8 bytes) and `extension` (3).
std::string renamed(const std::string& text, const std::string& base,
                    const std::string& extension) {
  auto lines = lines_of(text);
  for (std::size_t i = 1; i <= 3; ++i) {
    ish::Jis7Record record;
    EXPECT_TRUE(ish::decode_jis7(lines[i], record));
    std::copy(base.begin(), base.end(), record.begin() + 12);
    std::copy(extension.begin(), extension.end(), record.begin() + 20);
    const std::uint16_t crc = ish::crc16_stored(std::span<const unsigned char>(record.data(), 61));
    record[61] = static_cast<unsigned char>(crc >> 8);
    record[62] = static_cast<unsigned char>(crc);
    const auto chars = ish::encode_jis7(record);
    lines[i] = std::string(chars.data(), chars.size());
  }
  return joined(lines);
}

std::string without(const std::string& text, std::vector<std::size_t> numbers) {
  auto lines = lines_of(text);
  std::sort(numbers.rbegin(), numbers.rend());
  for (const std::size_t n : numbers)
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(n - 1));
  return joined(lines);
}

TEST(IshE2e, VexloFormRestoresIntoTheDirectoryAfterTheFirstOption) {
  TempDir temp;
  const fs::path log = temp.write("LOG.TXT", "hello\r\n" + sample("test-a-sjis.ish") + "bye\r\n" +
                                                 sample("rand5000-a-jis7.ish"));
  fs::create_directory(temp.path() / "work");
  const std::string dir = (temp.path() / "work").string() + "/";
  const auto result = ish({log.string(), "/m", dir, "/?", dir, "/*", dir});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "test.txt 52 ok\r\nrand5000.bin 5000 ok\r\n");
  EXPECT_EQ(listing(temp.path() / "work"), (std::set<std::string>{"test.txt", "rand5000.bin"}));
  EXPECT_EQ(e2e::read_file(temp.path() / "work" / "test.txt"), sample("test.txt"));
  EXPECT_EQ(e2e::read_file(temp.path() / "work" / "rand5000.bin"), sample("rand5000.bin"));
}

TEST(IshE2e, VexloFormWithoutDirectoryUsesTheCurrentOne) {
  struct Case {
    std::vector<std::string> options;
    const char* what;
  };
  const Case cases[] = {
      {{"/m"}, "no directory"}, {{"/m", ""}, "an empty directory"}, {{}, "no option at all"}};
  for (const auto& c : cases) {
    TempDir temp;
    temp.write("log", sample("test-a-nonkana.ish"));
    std::vector<std::string> args{"log"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = ish(args, temp.path());
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(result.out, "test.txt 52 ok\r\n") << c.what;
    EXPECT_EQ(e2e::read_file(temp.path() / "test.txt"), sample("test.txt")) << c.what;
  }
}

TEST(IshE2e, VexloDirectoryIsAPlainPrefix) {
  TempDir temp;
  temp.write("log", sample("test-a-jis7.ish"));
  fs::create_directory(temp.path() / "work");
  const auto result =
      ish({"log", "/m", "work/in-", "/?", "work/in-", "/*", "work/in-"}, temp.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(listing(temp.path() / "work"), std::set<std::string>{"in-test.txt"});
}

TEST(IshE2e, DirectoryFormReportsEveryFileOfEveryLog) {
  TempDir temp;
  const fs::path a =
      temp.write("a.log", sample("test-b-jis8.ish") + sample("real-sample-jis7.ish"));
  const fs::path b = temp.write("b.log", "nothing here\n");
  const fs::path c = temp.write("c.log", sample("rand5000-a-jis7.ish"));
  fs::create_directory(temp.path() / "out");
  const auto result =
      ish({"-d", (temp.path() / "out").string(), a.string(), b.string(), c.string()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "test.txt 52 ok\ntest.txt 52 ok\nrand5000.bin 5000 ok\n");
  EXPECT_EQ(listing(temp.path() / "out"), (std::set<std::string>{"test.txt", "rand5000.bin"}));
}

TEST(IshE2e, DirectoryFormReadsStandardInput) {
  TempDir temp;
  fs::create_directory(temp.path() / "out");
  const auto result =
      e2e::run({e2e::bin("ish"), "-d", (temp.path() / "out").string(), "-"},
               {.cwd = {}, .input = sample("test-a-jis8.ish"), .env = {}, .close_stdin = false});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(e2e::read_file(temp.path() / "out" / "test.txt"), sample("test.txt"));
}

TEST(IshE2e, RepairedLinesAreReported) {
  TempDir temp;
  temp.write("log", without(sample("rand5000-a-jis7.ish"), {11, 41, 70}));
  const auto result = ish({"-d", ".", "log"}, temp.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "rand5000.bin 5000 ok, 3 lines repaired\n");
  EXPECT_EQ(e2e::read_file(temp.path() / "rand5000.bin"), sample("rand5000.bin"));
}

TEST(IshE2e, DamagedFilesFailAndLeaveNothingUnderTheirName) {
  struct Case {
    std::string log;
    std::string report;
    const char* what;
  };
  const Case cases[] = {
      {without(sample("test-a-jis7.ish"), {5, 6, 7}), "test.txt 52 damaged: lines missing\r\n",
       "every line of the only block lost"},
      {without(sample("test-b-sjis.ish"), {5, 6}), "test.txt 52 damaged: CRC error\r\n",
       "two-line repair with a wrong diagonal"},
      {without(sample("rand5000-a-jis7.ish"), {70, 71, 72}),
       "rand5000.bin 5000 damaged: block 2 cannot be repaired\r\n", "the short block"},
      {lines_of(sample("rand5000-a-jis7.ish")).front() + "\n" +
           without(sample("rand5000-a-jis7.ish"), {}).substr(0, 3000),
       "rand5000.bin 5000 damaged: lines missing\r\n", "the log ends early"},
  };
  for (const auto& c : cases) {
    TempDir temp;
    temp.write("log", c.log);
    fs::create_directory(temp.path() / "work");
    const auto result = ish({"log", "/m", "work/", "/?", "work/", "/*", "work/"}, temp.path());
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.out, c.report) << c.what;
    EXPECT_TRUE(listing(temp.path() / "work").empty()) << c.what;
  }
}

TEST(IshE2e, OneDamagedFileFailsTheRunButTheOthersAreWritten) {
  TempDir temp;
  temp.write("log", sample("rand5000-a-jis7.ish") +
                        without(renamed(sample("test-a-jis7.ish"), "bad     ", "txt"), {5, 6, 7}));
  const auto result = ish({"-d", ".", "log"}, temp.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "rand5000.bin 5000 ok\nbad.txt 52 damaged: lines missing\n");
  EXPECT_EQ(listing(temp.path()), (std::set<std::string>{"log", "rand5000.bin"}));
}

TEST(IshE2e, ALogWithoutFilesIsFineAnUnreadableOneIsNot) {
  TempDir temp;
  temp.write("plain.log", "just a chat\r\n!not a header\r\n");
  const auto plain = ish({"plain.log", "/m"}, temp.path());
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(ish({"missing.log", "/m"}, temp.path()).status, 1);
  EXPECT_EQ(listing(temp.path()), std::set<std::string>{"plain.log"});
  temp.write("good.log", sample("test-a-jis7.ish"));
  const auto result = ish({"-d", ".", "good.log", "missing.log"}, temp.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "test.txt 52 ok\n");
  EXPECT_EQ(ish({"-d", "no-such-dir", "good.log"}, temp.path()).status, 1);
}

TEST(IshE2e, NamesAreKeptInsideTheDirectory) {
  struct Case {
    std::string base;
    std::string extension;
    std::string report;
    std::set<std::string> written;
  };
  const Case cases[] = {
      {"../evil ", "txt", "../evil.txt 52 ok\n", {"evil.txt"}},
      {"..\\evil ", "txt", "..\\evil.txt 52 ok\n", {"evil.txt"}},
      {"/etc/x  ", "txt", "/etc/x.txt 52 ok\n", {"x.txt"}},
      {".       ", "   ", ".. 52 refused: the name leads outside the directory\n", {}},
      {"        ", "   ", ". 52 refused: the name leads outside the directory\n", {}},
      {"a/      ", "   ", "a/. 52 refused: the name leads outside the directory\n", {}},
      {"\x95\x5C"
       "abc   ",
       "txt",
       "\x95\x5C"
       "abc.txt 52 ok\n",
       {"\x95\x5C"
        "abc.txt"}},  // a kanji ending in 0x5C
      {"README  ", "   ", "README. 52 ok\n", {"README."}},
      {"ab\x01"
       "c    ",
       "txt",
       "ab?c.txt 52 ok\n",
       {"ab\x01"
        "c.txt"}},
  };
  for (const auto& c : cases) {
    TempDir temp;
    const fs::path work = temp.path() / "a" / "work";
    fs::create_directories(work);
    temp.write("log", renamed(sample("test-a-jis7.ish"), c.base, c.extension));
    const auto result = ish({"-d", work.string(), (temp.path() / "log").string()});
    EXPECT_EQ(result.out, c.report) << c.base;
    EXPECT_EQ(result.status, c.written.empty() ? 1 : 0) << c.base;
    EXPECT_EQ(listing(work), c.written) << c.base;
    EXPECT_EQ(listing(temp.path()), (std::set<std::string>{"a/", "log"})) << c.base;
    EXPECT_EQ(listing(temp.path() / "a"), std::set<std::string>{"work/"}) << c.base;
  }
}

TEST(IshE2e, APlantedSymbolicLinkIsReplacedNotFollowed) {
  TempDir temp;
  const fs::path work = temp.path() / "work";
  fs::create_directory(work);
  temp.write("outside.txt", "keep me");
  fs::create_symlink(temp.path() / "outside.txt", work / "test.txt");
  fs::create_symlink(temp.path() / "nowhere.bin", work / "rand5000.bin");  // dangling
  temp.write("log", sample("test-a-jis7.ish") + sample("rand5000-a-jis7.ish"));
  const auto result = ish({(temp.path() / "log").string(), "/m", work.string() + "/"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(e2e::read_file(temp.path() / "outside.txt"), "keep me");
  EXPECT_FALSE(fs::exists(temp.path() / "nowhere.bin"));
  EXPECT_EQ(listing(work), (std::set<std::string>{"test.txt", "rand5000.bin"}));
  EXPECT_EQ(e2e::read_file(work / "test.txt"), sample("test.txt"));
}

TEST(IshE2e, ADirectoryInTheWayIsReportedAndLeftAlone) {
  TempDir temp;
  fs::create_directories(temp.path() / "test.txt" / "inner");
  temp.write("log", sample("test-a-jis7.ish"));
  const auto result = ish({"-d", ".", "log"}, temp.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out.rfind("test.txt 52 not written: ", 0), 0u) << result.out;
  EXPECT_EQ(listing(temp.path()), (std::set<std::string>{"log", "test.txt/"}));
}

TEST(IshE2e, TimeStampComesFromTheHeader) {
  TempDir temp;
  temp.write("log", sample("test-a-jis7.ish"));
  ASSERT_EQ(ish({"-d", ".", "log"}, temp.path()).status, 0);
  struct stat st {};
  ASSERT_EQ(stat((temp.path() / "test.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1603968434);  // 2020-10-29 19:47:14 JST
}

// 2020-10-29 10:47:14 UTC, which is 19:47:14 in Japan.
void set_sample_time(const fs::path& file) {
  const timespec times[2] = {{1603968434, 0}, {1603968434, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(IshE2e, EncodingReproducesTheSamples) {
  struct Case {
    const char* mode;
    const char* sample;
    std::size_t first_line;
    const char* title;
  };
  const Case cases[] = {
      {"jis7", "test-a-jis7.ish", 2,
       "<<< test.txt for UNIX ( use jis7 ish ) [ 8 lines ] Ver1.00 >>>"},
      {"jis8", "test-a-jis8.ish", 5,
       "<<< test.txt for UNIX ( use jis8 ish ) [ 8 lines ] Ver1.00 >>>"},
      {"sjis", "test-a-sjis.ish", 2,
       "<<< test.txt for UNIX ( use shift_jis ish ) [ 8 lines ] Ver1.00 >>>"},
      {"nonkana", "test-a-nonkana.ish", 2,
       "<<< test.txt for UNIX ( use non-kana ish ) [ 8 lines ] Ver1.00 >>>"},
  };
  TempDir temp;
  const fs::path file = temp.write("test.txt", sample("test.txt"));
  set_sample_time(file);
  for (const auto& c : cases) {
    const auto result = ish({"-e", c.mode, "test.txt"}, temp.path(), {"TZ=JST-9"});
    EXPECT_EQ(result.status, 0) << c.mode;
    const auto got = lines_of(result.out);
    const auto want = lines_of(sample(c.sample));
    ASSERT_EQ(got.size(), want.size()) << c.mode;
    EXPECT_EQ(got[0], c.title) << c.mode;
    for (std::size_t i = c.first_line - 1; i < want.size(); ++i)
      EXPECT_EQ(got[i], want[i]) << c.mode << " line " << i + 1;
  }
}

TEST(IshE2e, EncodedFilesComeBackWithTheirTime) {
  TempDir temp;
  std::string data;
  for (int i = 0; i < 100000; ++i) data += static_cast<char>((i * 7919) >> 3);
  temp.write("in/data.bin", data);
  set_sample_time(temp.path() / "in" / "data.bin");
  fs::create_directory(temp.path() / "out");
  for (const std::string mode : {"jis7", "jis8", "sjis", "nonkana"}) {
    const auto encoded = ish({"-e", mode, "in/data.bin", "in/data.bin"}, temp.path());
    ASSERT_EQ(encoded.status, 0) << mode;
    temp.write(mode + ".log", encoded.out);
    const auto decoded = ish({"-d", "out", mode + ".log"}, temp.path());
    EXPECT_EQ(decoded.status, 0) << mode;
    EXPECT_EQ(decoded.out, "data.bin 100000 ok\ndata.bin 100000 ok\n") << mode;
    EXPECT_EQ(e2e::read_file(temp.path() / "out" / "data.bin"), data) << mode;
    struct stat st {};
    ASSERT_EQ(stat((temp.path() / "out" / "data.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1603968434) << mode;
  }
}

TEST(IshE2e, VolumesAreWrittenBesideTheFileAndComeBackInAnyOrder) {
  TempDir temp;
  std::string data;
  for (int i = 0; i < 30000; ++i) data += static_cast<char>((i * 131) ^ (i >> 5));
  temp.write("in/big.lzh", data);
  const auto result = ish({"-e", "sjis", "-v", "120", "in/big.lzh"}, temp.path());
  EXPECT_EQ(result.status, 0);
  const auto names = lines_of(result.out);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "in/big.i01");
  EXPECT_EQ(names[1], "in/big.i02");
  std::vector<std::string> logs;
  for (const auto& name : names) {
    const std::string text = e2e::read_file(temp.path() / name);
    EXPECT_LE(lines_of(text).size(), 120u) << name;
    logs.insert(logs.begin(), name);  // reverse order
  }
  fs::create_directory(temp.path() / "out");
  std::vector<std::string> args{"-d", "out"};
  args.insert(args.end(), logs.begin(), logs.end());
  const auto decoded = ish(args, temp.path());
  EXPECT_EQ(decoded.status, 0);
  EXPECT_EQ(decoded.out, "big.lzh 30000 ok\n");
  EXPECT_EQ(e2e::read_file(temp.path() / "out" / "big.lzh"), data);

  // Without its last volume the file is not restored.
  fs::remove(temp.path() / "out" / "big.lzh");
  args.erase(args.begin() + 2);
  const auto partial = ish(args, temp.path());
  EXPECT_EQ(partial.status, 1);
  EXPECT_EQ(partial.out,
            "big.lzh 30000 damaged: volume missing: " + std::to_string(names.size()) + "\n");
  EXPECT_TRUE(listing(temp.path() / "out").empty());
}

TEST(IshE2e, CommandLineErrorsAndHelp) {
  const auto help = ish({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* form : {"ish LOG [/m [DIR]", "ish -d DIR LOG...", "ish -e MODE FILE...",
                           "ish -e MODE -v LINES FILE"}) {
    EXPECT_NE(help.out.find(form), std::string::npos) << form;
  }
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"-x"},
      {"-d"},
      {"-d", "dir"},
      {"-e"},
      {"-e", "uuencode", "f"},
      {"-e", "jis7"},
      {"-e", "jis7", "-v", "0", "f"},
      {"-e", "jis7", "-v", "x", "f"},
      {"-e", "jis7", "-v", "100", "f", "g"},
      {"log", "m"},
  };
  for (const auto& args : wrong) {
    const auto result = ish(args);
    EXPECT_EQ(result.status, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_EQ(result.out, "");
  }
  TempDir temp;
  temp.write("f", "x");
  EXPECT_EQ(ish({"-e", "jis7", "-v", "5", "f"}, temp.path()).status,
            1);  // too few lines for any data
  EXPECT_EQ(ish({"-e", "jis7", "missing"}, temp.path()).status, 1);
}

}  // namespace

namespace {

TEST(IshE2e, ALogThatCarriesItsOwnNameIsNeverReplaced) {
  // Decoded into its own directory, the carried "test.txt" would take the
  // place of the log "test.txt" it comes from.
  TempDir temp;
  const std::string log = "chat\r\n" + sample("test-a-jis7.ish");
  temp.write("test.txt", log);
  const auto result = ish({"test.txt", "/m"}, temp.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(e2e::read_file(temp.path() / "test.txt"), log);
  EXPECT_EQ(listing(temp.path()), std::set<std::string>{"test.txt"}) << "no temporary file is left";
}

}  // namespace
