// The ish program run as vexlo and as people run it: restoring the files of
// real logs into directories, the report it prints and its exit status,
// encoding files and volumes, and what it refuses to do to the directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis7.h"
#include "tests/e2e/child_process.h"
#include "tests/e2e/harness.h"
#include "tests/support/random.h"

namespace {

namespace fs = std::filesystem;
using e2e::lines_of;
using e2e::TempDir;

const std::string k_samples = std::string(VEXLO_TEST_DATA) + "/ish";

std::string sample(const std::string& name) { return e2e::read_file(k_samples + "/" + name); }

// `size` bytes of a pattern that does not repeat soon.
std::string testing_data(std::size_t size) { return test_support::random_bytes(size, 1); }

e2e::ProcessResult ish(const std::vector<std::string>& args, const fs::path& cwd = {},
                       std::vector<std::string> env = {}) {
  return e2e::run_built("ish", args,
                        {.cwd = cwd, .input = {}, .env = std::move(env), .close_stdin = false});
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
  // The second test.txt holds the same bytes: one file, written once.
  EXPECT_EQ(result.out,
            "test.txt 52 ok\ntest.txt 52 ok (the same file again, written once)\n"
            "rand5000.bin 5000 ok\n");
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

// A link planted under a carried name stays as it is and is never written
// through; asked to replace (-o), ish replaces the link itself.
TEST(IshE2e, APlantedSymbolicLinkIsKeptAndNotFollowed) {
  for (const bool replace : {false, true}) {
    TempDir temp;
    const fs::path work = temp.path() / "work";
    fs::create_directory(work);
    temp.write("outside.txt", "keep me");
    fs::create_symlink(temp.path() / "outside.txt", work / "test.txt");
    fs::create_symlink(temp.path() / "nowhere.bin", work / "rand5000.bin");  // dangling
    temp.write("log", sample("test-a-jis7.ish") + sample("rand5000-a-jis7.ish"));
    std::vector<std::string> args{(temp.path() / "log").string(), "/m", work.string() + "/"};
    if (replace) args.insert(args.begin(), "-o");
    const auto result = ish(args);
    EXPECT_EQ(result.status, replace ? 0 : 1) << replace;
    EXPECT_EQ(e2e::read_file(temp.path() / "outside.txt"), "keep me") << replace;
    EXPECT_FALSE(fs::exists(temp.path() / "nowhere.bin")) << replace;
    EXPECT_EQ(listing(work), (std::set<std::string>{replace ? "test.txt" : "test.txt@",
                                                    replace ? "rand5000.bin" : "rand5000.bin@"}))
        << replace;
    if (replace) {
      EXPECT_EQ(e2e::read_file(work / "test.txt"), sample("test.txt"));
    }
  }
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
  for (const std::string mode : {"jis7", "jis8", "sjis", "nonkana"}) {
    const auto encoded = ish({"-e", mode, "in/data.bin", "in/data.bin"}, temp.path());
    ASSERT_EQ(encoded.status, 0) << mode;
    temp.write(mode + ".log", encoded.out);
    fs::create_directory(temp.path() / mode);
    const auto decoded = ish({"-d", mode, mode + ".log"}, temp.path());
    EXPECT_EQ(decoded.status, 0) << mode;
    // Encoded twice, the same header record twice: the copies are one
    // file, put together and written once.
    EXPECT_EQ(decoded.out, "data.bin 100000 ok\n") << mode;
    EXPECT_EQ(e2e::read_file(temp.path() / mode / "data.bin"), data) << mode;
    struct stat st {};
    ASSERT_EQ(stat((temp.path() / mode / "data.bin").c_str(), &st), 0);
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
  for (const char* form :
       {"ish LOG [/m [DIR]", "ish -d DIR [--] LOG...", "ish -e MODE [--] FILE...",
        "ish -e MODE -v LINES [--] FILE", "Exit status:"}) {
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

namespace {

// ish started in the background: standard input from /dev/null, standard
// output and error into files, and optionally a file size limit.
struct Background {
  pid_t pid = -1;
  fs::path out;
  fs::path err;
};

struct StartOptions {
  fs::path cwd;
  fs::path out;  // where standard output and error go
  fs::path err;
  std::optional<rlim_t> file_size_limit;
};

Background start_ish(const std::vector<std::string>& args, const StartOptions& options) {
  std::vector<std::string> argv{e2e::bin("ish")};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = e2e::start_child({.argv = argv,
                                      .cwd = options.cwd,
                                      .in_file = "/dev/null",
                                      .out_file = options.out,
                                      .err_file = options.err,
                                      .default_signals = true,
                                      .file_size_limit = options.file_size_limit});
  return {pid, options.out, options.err};
}

using e2e::wait_for;

// Runs ish to its end; its exit status, or 128 + the signal that ended it.
struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

Finished run_ish(const std::vector<std::string>& args, const fs::path& dir,
                 std::optional<rlim_t> file_size_limit = {}) {
  const Background child = start_ish(args, {.cwd = dir,
                                            .out = dir / "ish.out",
                                            .err = dir / "ish.err",
                                            .file_size_limit = file_size_limit});
  const auto status = wait_for(child.pid, 20);
  Finished result;
  if (status) result.status = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
  result.out = e2e::read_file(child.out);
  result.err = e2e::read_file(child.err);
  fs::remove(child.out);
  fs::remove(child.err);
  return result;
}

bool holds_a_temporary(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(".ish-", 0) == 0) return true;
  }
  return false;
}

TEST(IshE2e, OnlyRegularFilesAreRead) {
  TempDir temp;
  fs::create_directory(temp.path() / "work");
  fs::create_directory(temp.path() / "a-directory");
  ASSERT_EQ(mkfifo((temp.path() / "fifo").c_str(), 0644), 0);
  const std::string not_regular = "not a regular file";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"/dev/zero", "/m", "work/"}, "ish: cannot read /dev/zero: " + not_regular},
      {{"fifo", "/m", "work/", "/?", "work/", "/*", "work/"},
       "ish: cannot read fifo: " + not_regular},
      {{"-d", "work", "fifo"}, "ish: cannot read fifo: " + not_regular},
      {{"-d", "work", "a-directory"},
       "ish: cannot read a-directory: is a directory, not a regular file"},
      {{"-e", "jis7", "/dev/zero"}, "ish: cannot read /dev/zero: " + not_regular},
      {{"-e", "jis7", "-v", "100", "fifo"}, "ish: cannot read fifo: " + not_regular},
  };
  for (const auto& c : cases) {
    const Finished result = run_ish(c.args, temp.path());
    EXPECT_EQ(result.status, 1) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(result.err.substr(0, result.err.find_first_of("\r\n")), c.message);
    EXPECT_TRUE(fs::is_empty(temp.path() / "work")) << c.message;
  }
}

TEST(IshE2e, AFileSizeLimitFailsTheWriteAndLeavesNoTemporaryFile) {
  TempDir temp;
  const std::string big = testing_data(20000);
  fs::create_directory(temp.path() / "work");
  temp.write("big.bin", big);
  const std::string log = sample("test-a-jis7.ish") +
                          ish({"-e", "jis8", "big.bin"}, temp.path()).out +
                          sample("rand5000-a-jis7.ish");
  temp.write("log", log);
  const rlim_t limit = 8192;  // above the log's report and the small files, below big.bin
  const Finished decoded =
      run_ish({"log", "/m", "work/", "/?", "work/", "/*", "work/"}, temp.path(), limit);
  EXPECT_EQ(decoded.status, 1);
  EXPECT_EQ(
      decoded.out,
      "test.txt 52 ok\r\nbig.bin 20000 not written: File too large\r\nrand5000.bin 5000 ok\r\n");
  EXPECT_EQ(listing(temp.path() / "work"), (std::set<std::string>{"test.txt", "rand5000.bin"}));

  // Volumes beside the file, over the limit.
  fs::create_directory(temp.path() / "v");
  temp.write("v/big.lzh", big);
  const Finished volumes = run_ish({"-e", "jis7", "-v", "1000", "v/big.lzh"}, temp.path(), limit);
  EXPECT_EQ(volumes.status, 1);
  EXPECT_EQ(volumes.err, "ish: cannot write v/big.i01: File too large\n");
  EXPECT_EQ(listing(temp.path() / "v"), std::set<std::string>{"big.lzh"});
}

const std::vector<std::string> k_large_files = {"a.bin", "b.bin", "c.bin"};

// Whether `pid` is writing a file in `work` that has no name yet (of more
// than `least` bytes): a descriptor of it that names
// "<work>/#<inode> (deleted)".
bool writing_unnamed(pid_t pid, const fs::path& work, std::uintmax_t least = 0) {
  std::error_code error;
  const std::string prefix = fs::canonical(work, error).string() + "/";
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code ignored;
    const std::string target = fs::read_symlink(entry.path(), ignored).string();
    if (target.rfind(prefix, 0) != 0 || target.find(" (deleted)") == std::string::npos) continue;
    if (least == 0 || fs::file_size(entry.path(), ignored) > least) return true;
  }
  return false;
}

// Stops `pid` and sends it `signal_number` when it still writes a file in
// `work`; true when it was sent. `ended` gets the wait status when the
// process had ended already.
bool signal_while_writing(pid_t pid, const fs::path& work, int signal_number,
                          std::optional<int>& ended) {
  kill(pid, SIGSTOP);
  int status = 0;
  waitpid(pid, &status, WUNTRACED);
  if (!WIFSTOPPED(status)) {
    ended = status;
    return false;
  }
  const bool there = writing_unnamed(pid, work);
  if (there) kill(pid, signal_number);  // delivered when it goes on
  kill(pid, SIGCONT);
  return there;
}

// Decodes big.log (the large files one after another) and sends
// `signal_number` while a file is being written (ish is stopped there, so
// the moment is sure); true once that moment was caught. The file being
// written has no name: nothing of it is left, however ish ends.
bool signal_during_write(const fs::path& dir, int signal_number) {
  const fs::path work = dir / "work";
  fs::remove_all(work);
  fs::create_directory(work);
  const Background child = start_ish(
      {"-d", "work", "big.log"},
      {.cwd = dir, .out = dir / "ish.out", .err = dir / "ish.err", .file_size_limit = {}});
  bool caught = false;
  std::optional<int> status;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!caught && !status && std::chrono::steady_clock::now() < deadline) {
    if (writing_unnamed(child.pid, work)) {
      caught = signal_while_writing(child.pid, work, signal_number, status);
      if (caught || status) break;
    }
    int done = 0;
    if (!caught && !status && waitpid(child.pid, &done, WNOHANG) == child.pid) status = done;
  }
  if (!status) status = wait_for(child.pid, 30);
  EXPECT_TRUE(status.has_value());
  if (caught && status) {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number)
        << "ends by the signal " << signal_number << ", status " << *status;
    EXPECT_LT(listing(work).size(), k_large_files.size()) << "the file being written is not there";
    for (const std::string& name : listing(work))
      EXPECT_EQ(std::count(k_large_files.begin(), k_large_files.end(), name), 1) << name;
  }
  EXPECT_FALSE(holds_a_temporary(work)) << signal_number;
  return caught;
}

TEST(IshE2e, ASignalDuringAWriteLeavesNothingOfTheFile) {
  TempDir temp;
  for (const std::string& name : k_large_files) temp.write(name, testing_data(6 << 20));
  {
    std::vector<std::string> args = {"-e", "jis8"};
    args.insert(args.end(), k_large_files.begin(), k_large_files.end());
    const auto encoded = ish(args, temp.path());
    ASSERT_EQ(encoded.status, 0);
    temp.write("big.log", encoded.out);
  }
  for (const std::string& name : k_large_files) fs::remove(temp.path() / name);
  // SIGKILL too (as the OOM killer sends it), which no handler sees.
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    // A write is short: a run may end before the test sees its file.
    bool caught = false;
    for (int attempt = 0; attempt < 10 && !caught; ++attempt)
      caught = signal_during_write(temp.path(), signal_number);
    EXPECT_TRUE(caught) << "never saw a temporary file, signal " << signal_number;
  }
}

// On a disk that fills up, a later large file's bytes must not take the
// room of an earlier small file: that one is in place before the large
// one's bytes go to a file of their own.
// Watches one run of ish over the log for the moment the large file's
// bytes are being written (an unnamed file of at least 1 MB, or a named
// temporary); true once that moment was caught, with `small_there` telling
// whether the small file was in place by then and `ended` the exit status.
bool caught_writing_large(const fs::path& dir, bool& small_there, std::optional<int>& ended) {
  const fs::path work = dir / "work";
  fs::remove_all(work);
  fs::create_directory(work);
  const Background child = start_ish(
      {"-d", "work", "log"},
      {.cwd = dir, .out = dir / "ish.out", .err = dir / "ish.err", .file_size_limit = {}});
  bool seen = false;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    // The large file's bytes, not the small file's own on its way in.
    if (writing_unnamed(child.pid, work, 1 << 20) || holds_a_temporary(work)) {
      seen = true;
      small_there = fs::exists(work / "test.txt");
    } else if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
      ended = status;
      return false;
    }
  }
  ended = seen ? wait_for(child.pid, 30) : std::optional<int>();
  return seen;
}

TEST(IshE2e, AnEarlierCompleteFileIsInPlaceBeforeALaterLargeOneIsWritten) {
  TempDir temp;
  temp.write("big.bin", testing_data(6 << 20));
  const auto encoded = ish({"-e", "jis7", "big.bin"}, temp.path());
  ASSERT_EQ(encoded.status, 0);
  temp.write("log", sample("test-a-jis7.ish") + "chat\n" + encoded.out);
  // The moment is watched from outside: on a busy machine a run can slip
  // past it, and the next run is watched again.
  bool seen = false;
  bool small_there = false;
  std::optional<int> ended;
  for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
    seen = caught_writing_large(temp.path(), small_there, ended);
  }
  ASSERT_TRUE(seen) << "never saw the large file being written";
  EXPECT_TRUE(small_there) << "the small file came after the large one's bytes";
  ASSERT_TRUE(ended.has_value());
  EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0);
  EXPECT_EQ(e2e::read_file(temp.path() / "ish.out"), "test.txt 52 ok\nbig.bin 6291456 ok\n");
  EXPECT_EQ(listing(temp.path() / "work"), (std::set<std::string>{"test.txt", "big.bin"}));
}

// Decodes big.log and, once a file is being written (ish is
// stopped there), cuts the log to a third of its length; true once that
// moment was caught. ish must not die of the reads past the new end: it
// says the log became shorter, restores nothing of it and leaves no
// temporary file.
bool cut_during_read(const fs::path& dir, const std::string& log) {
  const fs::path work = dir / "work";
  fs::remove_all(work);
  fs::create_directory(work);
  std::ofstream(dir / "big.log", std::ios::binary | std::ios::trunc) << log;
  const Background child = start_ish(
      {"-d", "work", "big.log"},
      {.cwd = dir, .out = dir / "ish.out", .err = dir / "ish.err", .file_size_limit = {}});
  bool caught = false;
  std::optional<int> status;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!caught && !status && std::chrono::steady_clock::now() < deadline) {
    if (writing_unnamed(child.pid, work)) {
      kill(child.pid, SIGSTOP);
      int stopped = 0;
      waitpid(child.pid, &stopped, WUNTRACED);
      if (!WIFSTOPPED(stopped)) {
        status = stopped;
        break;
      }
      fs::resize_file(dir / "big.log", log.size() / 3);
      kill(child.pid, SIGCONT);
      caught = true;
    }
    int done = 0;
    if (!caught && !status && waitpid(child.pid, &done, WNOHANG) == child.pid) status = done;
  }
  if (!status) status = wait_for(child.pid, 30);
  EXPECT_TRUE(status.has_value());
  if (caught && status) {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
    EXPECT_EQ(e2e::read_file(dir / "ish.err"),
              "ish: big.log became shorter while it was read: nothing of it restored\n"
              "ish: no ISH file found\n");
    EXPECT_TRUE(listing(work).empty());
  }
  EXPECT_FALSE(holds_a_temporary(work));
  return caught;
}

TEST(IshE2e, ALogCutShortWhileItIsReadEndsInAMessage) {
  TempDir temp;
  for (const std::string& name : k_large_files) temp.write(name, testing_data(6 << 20));
  std::vector<std::string> args = {"-e", "jis8"};
  args.insert(args.end(), k_large_files.begin(), k_large_files.end());
  const auto encoded = ish(args, temp.path());
  ASSERT_EQ(encoded.status, 0);
  bool caught = false;
  for (int attempt = 0; attempt < 10 && !caught; ++attempt)
    caught = cut_during_read(temp.path(), encoded.out);
  EXPECT_TRUE(caught) << "never saw a temporary file";
}

// A user's file under a carried name keeps its bytes: the report and
// standard error say so, in vexlo's form and by hand, and ish fails. A
// second run into the same directory therefore restores nothing.
TEST(IshE2e, AFileThereIsKeptAndTheRunFails) {
  TempDir temp;
  fs::create_directory(temp.path() / "work");
  temp.write("work/test.txt", "the user's note\n");
  temp.write("log", sample("test-a-jis7.ish") + sample("rand5000-a-jis7.ish"));
  const Finished vexlo_form =
      run_ish({"log", "/m", "work/", "/?", "work/", "/*", "work/"}, temp.path());
  EXPECT_EQ(vexlo_form.status, 1);
  EXPECT_EQ(vexlo_form.out,
            "test.txt 52 not written: a file of that name is already in work/ and was kept\r\n"
            "rand5000.bin 5000 ok\r\n");
  EXPECT_EQ(vexlo_form.err,
            "ish: test.txt is already in work/ and was kept: use an empty work directory\r\n");
  EXPECT_EQ(e2e::read_file(temp.path() / "work/test.txt"), "the user's note\n");
  const Finished again = run_ish({"-d", "work", "log"}, temp.path());
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err,
            "ish: test.txt is already in work/ and was kept: use an empty directory, or -o to "
            "replace it\n"
            "ish: rand5000.bin is already in work/ and was kept: use an empty directory, or -o to "
            "replace it\n");
  EXPECT_EQ(e2e::read_file(temp.path() / "work/test.txt"), "the user's note\n");
  EXPECT_EQ(listing(temp.path() / "work"), (std::set<std::string>{"test.txt", "rand5000.bin"}));
}

// The directory of -d is made when it is missing, with the directories
// above it, before anything is decoded; one that cannot be made is told in
// one line, and nothing is decoded.
TEST(IshE2e, TheDirectoryOfDashDIsMadeOrRefusedInOneLine) {
  TempDir temp;
  temp.write("good.log", sample("test-a-jis7.ish") + sample("rand5000-a-jis7.ish"));
  const Finished made = run_ish({"-d", "new/sub", "good.log"}, temp.path());
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "test.txt 52 ok\nrand5000.bin 5000 ok\n");
  EXPECT_EQ(made.err, "");
  EXPECT_EQ(listing(temp.path() / "new/sub"), (std::set<std::string>{"test.txt", "rand5000.bin"}));

  const Finished refused = run_ish({"-d", "good.log/sub", "good.log"}, temp.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "") << "nothing decoded";
  EXPECT_EQ(refused.err.rfind("ish: cannot make the directory good.log/sub/: ", 0), 0u)
      << refused.err;
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
}

TEST(IshE2e, HelpAndVersionOnStandardOutputUsageErrorsOnStandardError) {
  TempDir temp;
  const Finished help = run_ish({"--help"}, temp.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage:\n", 0), 0u);
  EXPECT_EQ(help.err, "");
  const Finished version = run_ish({"--version"}, temp.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("ish ", 0), 0u);
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << "one line";
  EXPECT_EQ(version.err, "");
  const Finished wrong = run_ish({"-x"}, temp.path());
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "ish: unknown option \"-x\"\n" + help.out);
  // A log really named "--help" is a log.
  temp.write("--help", sample("test-a-jis7.ish"));
  const Finished log = run_ish({"./--help", "/m"}, temp.path());
  EXPECT_EQ(log.status, 0);
  EXPECT_EQ(log.out, "test.txt 52 ok\r\n");
}

TEST(IshE2e, ALogWhoseNameBeginsWithADash) {
  TempDir temp;
  temp.write("-log.txt", "chat\r\n" + sample("test-a-sjis.ish"));
  fs::create_directory(temp.path() / "w");
  const auto vexlo_form = ish({"-log.txt", "/m", "w/", "/?", "w/", "/*", "w/"}, temp.path());
  EXPECT_EQ(vexlo_form.status, 0);
  EXPECT_EQ(vexlo_form.out, "test.txt 52 ok\r\n");
  EXPECT_EQ(e2e::read_file(temp.path() / "w" / "test.txt"), sample("test.txt"));
  fs::create_directory(temp.path() / "d");
  const auto directory_form = ish({"-d", "d", "--", "-log.txt"}, temp.path());
  EXPECT_EQ(directory_form.status, 0);
  EXPECT_EQ(e2e::read_file(temp.path() / "d" / "test.txt"), sample("test.txt"));
}

TEST(IshE2e, VexloFormDirectoryWithoutItsSlash) {
  const struct {
    std::string argument;
    std::string written;  // relative to the current directory
  } cases[] = {
      {"work", "work/test.txt"},       // an existing directory: inside it
      {"work/x-", "work/x-test.txt"},  // a prefix that is no directory
      {"nowhere", "nowheretest.txt"},  // names nothing: a plain prefix
      {"link", "work/test.txt"},       // a symbolic link to the directory
  };
  for (const auto& c : cases) {
    TempDir temp;
    temp.write("log", sample("test-a-jis7.ish"));
    fs::create_directory(temp.path() / "work");
    fs::create_directory_symlink("work", temp.path() / "link");
    const auto result =
        ish({"log", "/m", c.argument, "/?", c.argument, "/*", c.argument}, temp.path());
    EXPECT_EQ(result.status, 0) << c.argument;
    EXPECT_EQ(e2e::read_file(temp.path() / c.written), sample("test.txt")) << c.argument;
  }
}

TEST(IshE2e, ModeNamesAsTheTitlesWriteThemAndTheShortenedName) {
  TempDir temp;
  temp.write("a long name.html", sample("test.txt"));
  for (const std::string mode : {"shift_jis", "non-kana"}) {
    const Finished encoded = run_ish({"-e", mode, "a long name.html"}, temp.path());
    EXPECT_EQ(encoded.status, 0) << mode;
    EXPECT_NE(encoded.out.find("( use " + mode + " ish )"), std::string::npos) << mode;
    EXPECT_EQ(encoded.err,
              "ish: a long name.html will be restored as a_long_n.htm (an ISH header holds an 8+3 "
              "name)\n");
    temp.write("log", encoded.out);
    fs::create_directories(temp.path() / mode);
    EXPECT_EQ(ish({"-d", mode, "log"}, temp.path()).out, "a_long_n.htm 52 ok\n") << mode;
  }
}

}  // namespace
