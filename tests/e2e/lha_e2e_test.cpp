// The lha program as vexlo runs it: `lha e ARCHIVE [DIR]` on real archive
// files, checked by what lands on disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "lzh/testing/expected_members.h"
#include "lzh/testing/lzh_builder.h"
#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::TempDir;

const std::string k_samples = std::string(VEXLO_TEST_DATA) + "/lzh";

// The name after its last "/" or "\" (the sample names are plain ASCII).
std::string base_of(const std::string& name) {
  const auto cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Every path under `root` (relative, "/"-separated), with a trailing "@" for
// a symbolic link and "/" for a directory.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = it->path().lexically_relative(root).generic_string();
    if (it->is_symlink()) {
      out.insert(rel + "@");
    } else if (it->is_directory()) {
      out.insert(rel + "/");
    } else {
      out.insert(rel);
    }
  }
  return out;
}

e2e::ProcessResult lha(const std::vector<std::string>& args, const fs::path& cwd = {}) {
  std::vector<std::string> argv{e2e::bin("lha")};
  argv.insert(argv.end(), args.begin(), args.end());
  e2e::RunOptions options;
  options.cwd = cwd;
  return e2e::run(argv, options);
}

// lha run through the shell with standard error joined to standard output,
// after `setup` (shell commands such as "ulimit -f 8").
e2e::ProcessResult lha_with_stderr(const std::vector<std::string>& args,
                                   const std::string& setup = "") {
  std::vector<std::string> argv{"/bin/sh", "-c", setup + "\nexec \"$0\" \"$@\" 2>&1",
                                e2e::bin("lha")};
  argv.insert(argv.end(), args.begin(), args.end());
  return e2e::run(argv);
}

TEST(LhaE2e, EverySampleArchiveGivesExactlyItsMembersAndNothingElse) {
  const auto expected = lzh_samples::load_expected_members(k_samples + "/expected-members.json");
  ASSERT_TRUE(expected);
  std::map<std::string, std::string> gpl_copies;  // one text, compressed in many ways
  for (const auto& [archive, names] : *expected) {
    TempDir temp;
    // Nested, so that a member escaping upwards would still show in the tree.
    const fs::path work = temp.path() / "a" / "b" / "work";
    fs::create_directories(work);
    fs::copy_file(k_samples + "/" + archive, temp.path() / "x.lzh");
    const auto result = lha({"e", (temp.path() / "x.lzh").string(), work.string() + "/"});
    EXPECT_EQ(result.out, "") << archive << ": nothing on standard output";

    std::set<std::string> want{"a/", "a/b/", "a/b/work/", "x.lzh"};
    const bool cut = archive == "regression/truncated.lzh";
    std::set<std::string> bases;
    bool repeated = false;  // two members of one base name: the second is kept out
    if (!cut) {
      for (const auto& name : names) {
        want.insert("a/b/work/" + base_of(name));
        repeated = !bases.insert(base_of(name)).second || repeated;
      }
    }
    EXPECT_EQ(tree(temp.path()), want) << archive;
    EXPECT_EQ(result.status, cut || repeated ? 1 : 0) << archive;
    EXPECT_EQ(e2e::read_file(temp.path() / "x.lzh"), e2e::read_file(k_samples + "/" + archive))
        << archive << ": the archive is left as it was";
    for (const auto& name : names) {
      std::string base = base_of(name);
      std::transform(base.begin(), base.end(), base.begin(), ::tolower);
      if (base == "gpl-2" && !cut) gpl_copies[archive] = e2e::read_file(work / base_of(name));
    }
  }
  ASSERT_GE(gpl_copies.size(), 5u);
  for (const auto& [archive, text] : gpl_copies) {
    EXPECT_EQ(text, gpl_copies.begin()->second) << archive;
    EXPECT_GT(text.size(), 10000u) << archive;
  }
}

TEST(LhaE2e, WithoutADirectoryMembersGoIntoTheCurrentDirectory) {
  TempDir temp;
  fs::create_directory(temp.path() / "cwd");
  fs::copy_file(k_samples + "/regression/dotdot.lzh", temp.path() / "d.lzh");
  const auto result = lha({"e", "../d.lzh"}, temp.path() / "cwd");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(tree(temp.path()),
            (std::set<std::string>{"cwd/", "cwd/evil1.txt", "cwd/evil2.txt", "d.lzh"}));
}

TEST(LhaE2e, TheDirectoryIsAPlainPrefix) {
  TempDir temp;
  fs::copy_file(k_samples + "/dos-level1-a/subdir.lzh", temp.path() / "s.lzh");
  const auto result = lha({"e", (temp.path() / "s.lzh").string(), (temp.path() / "pre-").string()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(tree(temp.path()), (std::set<std::string>{"pre-HELLO.TXT", "s.lzh"}));
}

TEST(LhaE2e, HostileArchivesWriteNothingOutsideTheDirectory) {
  using lzh_build::Member;
  const std::vector<Member> hostile = {
      {.level = 0, .name = "../up0.txt", .data = "0"},
      {.level = 0, .name = "..\\..\\up1.txt", .data = "1"},
      {.level = 1, .name = "/abs1.txt", .data = "a", .extensions = {{0x02, "\xFF..\xFF..\xFF"}}},
      {.level = 2, .name = "../../../up2.txt", .data = "2", .extensions = {{0x02, "..\xFF"}}},
      {.level = 3, .name = "C:\\up3.txt", .data = "3"},
      {.level = 1, .name = "..", .data = "dotdot"},
      {.level = 1, .name = ".", .data = "dot"},
      {.level = 2, .name = "", .data = "empty"},
      {.level = 1, .name = "sub/", .data = "slash"},
      {.level = 1, .name = "x\x81/y", .data = "lead-byte slash"},
      {.level = 1, .name = "link|../../target", .method = "-lhd-"},
      {.level = 2, .method = "-lhd-", .extensions = {{0x02, "..\xFF..\xFF"}}},
      {.level = 1, .name = "last.txt", .data = "last"},
  };
  TempDir temp;
  const fs::path work = temp.path() / "a" / "b" / "work";
  fs::create_directories(work);
  temp.write("h.lzh", lzh_build::archive(hostile));
  const auto result = lha({"e", (temp.path() / "h.lzh").string(), work.string() + "/"});
  EXPECT_EQ(result.status, 1) << "members without a file name of their own are skipped";
  // "x\x81/y" is either skipped or, the "/" taken for a separator, "y".
  auto written = tree(temp.path());
  written.erase("a/b/work/y");
  EXPECT_EQ(written,
            (std::set<std::string>{"a/", "a/b/", "a/b/work/", "a/b/work/up0.txt",
                                   "a/b/work/up1.txt", "a/b/work/abs1.txt", "a/b/work/up2.txt",
                                   "a/b/work/up3.txt", "a/b/work/last.txt", "h.lzh"}));
  EXPECT_EQ(e2e::read_file(work / "up2.txt"), "2");
}

TEST(LhaE2e, ASymbolicLinkPlantedUnderAMemberNameIsNotFollowed) {
  TempDir temp;
  const fs::path work = temp.path() / "work";
  fs::create_directories(work);
  temp.write("outside/passwd", "root:x:0:0\n");
  temp.write("outside/foo.txt", "precious\n");
  fs::create_directory_symlink(temp.path() / "outside", work / "etc");
  fs::create_symlink(temp.path() / "outside" / "passwd", work / "passwd");
  fs::create_symlink(temp.path() / "outside" / "foo.txt", work / "foo.txt");
  for (const char* archive : {"regression/symlink1.lzh", "regression/symlink2.lzh"}) {
    fs::copy_file(k_samples + "/" + archive, temp.path() / "s.lzh",
                  fs::copy_options::overwrite_existing);
    // The links stand under the members' names: they are kept, the
    // members not written.
    EXPECT_EQ(lha({"e", (temp.path() / "s.lzh").string(), work.string() + "/"}).status, 1)
        << archive;
  }
  EXPECT_EQ(e2e::read_file(temp.path() / "outside/passwd"), "root:x:0:0\n");
  EXPECT_EQ(e2e::read_file(temp.path() / "outside/foo.txt"), "precious\n");
  EXPECT_EQ(tree(temp.path()),
            (std::set<std::string>{"outside/", "outside/passwd", "outside/foo.txt", "s.lzh",
                                   "work/", "work/etc@", "work/passwd@", "work/foo.txt@"}));
}

TEST(LhaE2e, UsageAndMissingFilesFailQuietlyOnStandardOutput) {
  TempDir temp;
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 2},
      {{"x", "a.lzh"}, 2},
      {{"e"}, 2},
      {{"e", "a.lzh", "d/", "more"}, 2},
      {{"e", (temp.path() / "missing.lzh").string()}, 1},
      {{"e", k_samples + "/dos-level1-a/lh0.lzh", (temp.path() / "no-such-dir/").string()}, 1},
  };
  for (const auto& c : cases) {
    const auto result = lha(c.args, temp.path());
    EXPECT_EQ(result.status, c.status) << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.out, "") << ::testing::PrintToString(c.args);
  }
  EXPECT_EQ(tree(temp.path()), std::set<std::string>{});
}

TEST(LhaE2e, ADirectoryWithoutItsSlashGetsItAndAPrefixStaysAPrefix) {
  TempDir temp;
  fs::create_directory(temp.path() / "work");
  fs::copy_file(k_samples + "/dos-level1-a/subdir.lzh", temp.path() / "s.lzh");
  EXPECT_EQ(lha({"e", "s.lzh", "work"}, temp.path()).status, 0);
  EXPECT_EQ(lha({"e", "s.lzh", "work/x-"}, temp.path()).status, 0);
  EXPECT_EQ(tree(temp.path()),
            (std::set<std::string>{"s.lzh", "work/", "work/HELLO.TXT", "work/x-HELLO.TXT"}));
}

// A user's file under a member's name keeps its bytes; lha says so and
// fails. Asked with -o, lha replaces it.
TEST(LhaE2e, AFileThereIsKeptUnlessReplacingIsAskedFor) {
  for (const bool replace : {false, true}) {
    TempDir temp;
    fs::create_directory(temp.path() / "work");
    temp.write("work/NOTE.TXT", "the user's note\n");
    temp.write("a.lzh", lzh_build::archive({{.name = "NOTE.TXT", .data = "member"},
                                            {.name = "OTHER.TXT", .data = "other"}}));
    std::vector<std::string> args{"e", (temp.path() / "a.lzh").string(),
                                  (temp.path() / "work").string() + "/"};
    if (replace) args.insert(args.begin(), "-o");
    const auto result = lha_with_stderr(args);
    EXPECT_EQ(result.status, replace ? 0 : 1) << replace;
    EXPECT_EQ(e2e::read_file(temp.path() / "work/NOTE.TXT"),
              replace ? "member" : "the user's note\n");
    EXPECT_EQ(e2e::read_file(temp.path() / "work/OTHER.TXT"), "other");
    EXPECT_EQ(result.out, replace ? ""
                                  : "lha: " + args[1] + ": NOTE.TXT is already in " + args[2] +
                                        " and was kept: use an empty work directory\n");
  }
}

TEST(LhaE2e, HelpAndVersionOnStandardOutputUnknownOptionsOnStandardError) {
  const auto help = lha({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: lha e ARCHIVE [DIR]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  // Its page has a name of its own; lha(1) is another package's program.
  const std::string manual = "See the manual page vexlo-lha(1).\n";
  EXPECT_EQ(help.out.substr(help.out.size() - std::min(help.out.size(), manual.size())), manual);
  const auto version = lha({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("lha 1.0", 0), 0u) << version.out;
  const auto unknown = lha({"-v"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  const auto joined = lha_with_stderr({"-v"});
  EXPECT_EQ(joined.out.rfind("lha: unknown option \"-v\"\nusage: lha e ARCHIVE [DIR]\n", 0), 0u)
      << joined.out;
}

TEST(LhaE2e, TheEndOfTheArchiveIsReported) {
  TempDir temp;
  fs::create_directory(temp.path() / "w");
  const std::string no_end_mark =
      lzh_build::archive({{.name = "a.txt", .data = "a"}, {.name = "b.txt", .data = "b"}}, false);
  temp.write("open.lzh", no_end_mark);
  temp.write("empty.lzh", "");
  temp.write("whole.lzh", no_end_mark + '\0');
  const std::string dir = (temp.path() / "w").string() + "/";
  const std::string open = (temp.path() / "open.lzh").string();
  const std::string empty = (temp.path() / "empty.lzh").string();
  struct Case {
    std::string archive;
    int status;
    std::string err;
  } cases[] = {
      {open, 0, "lha: " + open + ": the archive ends without its end mark (it may be cut short)\n"},
      {empty, 1, "lha: " + empty + ": the file is empty: it is no archive\n"},
      {(temp.path() / "whole.lzh").string(), 0, ""},
  };
  for (const auto& c : cases) {
    fs::remove_all(temp.path() / "w");
    fs::create_directory(temp.path() / "w");
    const auto result = lha_with_stderr({"e", c.archive, dir});
    EXPECT_EQ(result.status, c.status) << c.archive;
    EXPECT_EQ(result.out, c.err) << c.archive;
  }
  EXPECT_EQ(tree(temp.path() / "w"), (std::set<std::string>{"a.txt", "b.txt"}));
}

// Names in `dir` that are half-written members.
std::vector<std::string> temporaries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".lha-part-", 0) == 0) out.push_back(name);
  }
  return out;
}

TEST(LhaE2e, AWriteOverTheFileSizeLimitFailsAndLeavesNoTemporaryFile) {
  TempDir temp;
  fs::create_directory(temp.path() / "w");
  temp.write("big.lzh",
             lzh_build::archive({{.name = "big.bin", .data = std::string(64 * 1024, 'b')},
                                 {.name = "small.txt", .data = "small"}}));
  // 16 blocks of 512 bytes: the archive can be read, the member not written.
  const auto result =
      lha_with_stderr({"e", (temp.path() / "big.lzh").string(), (temp.path() / "w").string() + "/"},
                      "ulimit -f 16");
  EXPECT_EQ(result.status, 1) << "a write error, not death by SIGXFSZ";
  EXPECT_NE(result.out.find("member \"big.bin\": cannot write: File too large"), std::string::npos)
      << result.out;
  EXPECT_EQ(tree(temp.path() / "w"), (std::set<std::string>{"small.txt"}));
}

// Starts `argv` with every signal at its default, standard output and
// error on /dev/null, `env` added to the environment; returns its process id.
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &files, &attr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  return pid;
}

// Whether process `pid` has a file of directory `dir` open for writing:
// a member on its way, with a name or without one.
bool writing_into(pid_t pid, const fs::path& dir) {
  std::error_code error;
  const std::string prefix = fs::canonical(dir).string() + "/";
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = fs::read_symlink(e.path(), error).string();
    if (target.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

TEST(LhaE2e, ASignalRemovesTheHalfWrittenMemberAndEndsLha) {
  TempDir temp;
  fs::create_directory(temp.path() / "w");
  // One stored member of 3 GB whose data is a hole in the archive file:
  // reading it costs nothing, writing it takes long enough to be caught.
  constexpr long k_size = 3L << 30;
  const std::string header =
      lzh_build::member({.name = "huge.bin", .packed_delta = k_size, .original_size = k_size});
  temp.write("huge.lzh", header);
  fs::resize_file(temp.path() / "huge.lzh", header.size() + k_size);
  // Without a name the file vanishes with the process; a named one
  // (.lha-part-XXXXXX) must be removed by lha itself.
  for (const bool named : {false, true}) {
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
      const pid_t pid = start({e2e::bin("lha"), "e", (temp.path() / "huge.lzh").string(),
                               (temp.path() / "w").string() + "/"},
                              {named ? "LHA_NAMED_TEMP=1" : "LHA_NAMED_TEMP="});
      ASSERT_GT(pid, 0);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!(named ? !temporaries(temp.path() / "w").empty()
                     : writing_into(pid, temp.path() / "w")) &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_EQ(temporaries(temp.path() / "w").size(), named ? 1u : 0u) << signal_number;
      ::kill(pid, signal_number);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
          << signal_number << ": status " << status;
      EXPECT_EQ(tree(temp.path() / "w"), std::set<std::string>{})
          << signal_number << (named ? " named" : " unnamed");
    }
  }
}

}  // namespace
