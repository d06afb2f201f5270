// The commands through an in-memory host: what is stored where, the report
// lines, the messages and the exit status.
#include "ish/ish_main.h"

#include <gtest/gtest.h>

#include "ish/command_line.h"
#include "ish/testing/fake_host.h"
#include "ishformat/testing/test_data.h"
#include "platform/path_rules.h"

namespace ish {
namespace {

using testing::FakeHost;
using testing::sample;

std::string without_lines(const std::string& text, std::vector<std::size_t> numbers) {
  return testing::join_lines(
      testing::without_lines(testing::split_lines(text), std::move(numbers)));
}

TEST(IshMain, VexloFormStoresUnderThePrefixAndReportsWithCrLf) {
  FakeHost host;
  host.inputs["LOG"] = sample("test-a-jis7.ish") + sample("rand5000-a-jis7.ish");
  EXPECT_EQ(run_ish({"LOG", "/m", "work/", "/?", "work/", "/*", "work/"}, host), 0);
  EXPECT_EQ(host.out_sink.text(), "test.txt 52 ok\r\nrand5000.bin 5000 ok\r\n");
  EXPECT_EQ(host.err_sink.text(), "");
  EXPECT_EQ(host.opened_stores, std::vector<std::string>{"work/"});
  ASSERT_EQ(host.stored.size(), 2u);
  EXPECT_EQ(host.stored[0].name, "test.txt");
  EXPECT_EQ(host.stored[0].data, sample("test.txt"));
  EXPECT_EQ(host.stored[0].modified, 1603968434);
  EXPECT_EQ(host.stored[1].data, sample("rand5000.bin"));
}

TEST(IshMain, NothingStoredForDamagedFiles) {
  FakeHost host;
  host.inputs["LOG"] = without_lines(sample("test-b-nonkana.ish"), {5, 6});
  EXPECT_EQ(run_ish({"LOG", "/m", "w/"}, host), 1);
  EXPECT_EQ(host.out_sink.text(), "test.txt 52 damaged: CRC error\r\n");
  EXPECT_TRUE(host.stored.empty());
  EXPECT_TRUE(host.opened_stores.empty());
}

TEST(IshMain, StoreTroubleIsReportedPerFile) {
  FakeHost host;
  host.inputs["a.log"] = sample("test-a-jis7.ish") + sample("rand5000-a-jis7.ish");
  host.refused_names = {"test.txt"};
  EXPECT_EQ(run_ish({"-d", "out", "a.log"}, host), 1);
  EXPECT_EQ(host.out_sink.text(),
            "test.txt 52 not written: Permission denied\nrand5000.bin 5000 ok\n");
  ASSERT_EQ(host.stored.size(), 1u);
  EXPECT_EQ(host.stored[0].prefix, "out/");

  FakeHost no_dir;
  no_dir.inputs["a.log"] = sample("test-a-jis7.ish") + sample("test-a-sjis.ish");
  no_dir.missing_directories = {"out/"};
  EXPECT_EQ(run_ish({"-d", "out", "a.log"}, no_dir), 1);
  EXPECT_EQ(no_dir.out_sink.text(),
            "test.txt 52 not written: out/: No such file or directory\n"
            "test.txt 52 not written: out/: No such file or directory\n");
  EXPECT_EQ(no_dir.opened_stores.size(), 1u);  // tried once
  EXPECT_EQ(no_dir.made_directories, std::vector<std::string>{"out/"});

  // A directory of -d that cannot be made: one line, nothing decoded.
  FakeHost unmakable;
  unmakable.inputs["a.log"] = sample("test-a-jis7.ish");
  unmakable.unmakable_directories = {"out/"};
  EXPECT_EQ(run_ish({"-d", "out", "a.log"}, unmakable), 1);
  EXPECT_EQ(unmakable.out_sink.text(), "");
  EXPECT_EQ(unmakable.err_sink.text(), "ish: cannot make the directory out/: Permission denied\n");
  EXPECT_TRUE(unmakable.opened_stores.empty());
}

// A name that is taken is not written: the report says so, standard error
// says what to do, and the run fails; with -o the file there is replaced.
TEST(IshMain, ATakenNameKeepsItsFileUnlessReplacingIsAskedFor) {
  const struct {
    std::vector<std::string> args;
    std::string existing;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"LOG", "/m", "work/"},
       "work/test.txt",
       1,
       "test.txt 52 not written: a file of that name is already in work/ and was kept\r\n",
       "ish: test.txt is already in work/ and was kept: use an empty work directory\r\n"},
      {{"LOG", "/m", "work/in-"},
       "work/in-test.txt",
       1,
       "test.txt 52 not written: a file of that name is already in work/ and was kept\r\n",
       "ish: in-test.txt is already in work/ and was kept: use an empty work directory\r\n"},
      {{"-d", "", "LOG"},
       "test.txt",
       1,
       "test.txt 52 not written: a file of that name is already in the current directory and was "
       "kept\n",
       "ish: test.txt is already in the current directory and was kept: use an empty directory, "
       "or -o to replace it\n"},
      {{"-o", "-d", "out", "LOG"}, "out/test.txt", 0, "test.txt 52 ok\n", ""},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.inputs["LOG"] = sample("test-a-jis7.ish");
    host.existing_files = {c.existing};
    EXPECT_EQ(run_ish(c.args, host), c.status) << c.existing;
    EXPECT_EQ(host.out_sink.text(), c.out) << c.existing;
    EXPECT_EQ(host.err_sink.text(), c.err) << c.existing;
    EXPECT_EQ(host.stored.size(), c.status == 0 ? 1u : 0u) << c.existing;
  }
}

// A file posted twice is one file: its second copy is written once and the
// run stays well. Another file of the same name keeps out of the first's
// way, also with -o.
TEST(IshMain, ASecondFileOfOneNameIsACopyOrKeptOut) {
  FakeHost encoder;
  encoder.inputs["test.txt"] = std::string(5000, 'x');
  ASSERT_EQ(run_ish({"-e", "jis7", "test.txt"}, encoder), 0);
  const std::string other = encoder.out_sink.text();
  for (const bool replace : {false, true}) {
    FakeHost copies;
    copies.inputs["a.log"] = sample("test-a-jis7.ish") + sample("test-b-sjis.ish");
    std::vector<std::string> args{"-d", "out", "a.log"};
    if (replace) args.insert(args.begin(), "-o");
    EXPECT_EQ(run_ish(args, copies), 0) << replace;
    EXPECT_EQ(copies.out_sink.text(),
              "test.txt 52 ok\ntest.txt 52 ok (the same file again, written once)\n");
    EXPECT_EQ(copies.err_sink.text(), "");
    EXPECT_EQ(copies.stored.size(), 1u);

    FakeHost different;
    // The same name, other bytes.
    different.inputs["a.log"] = sample("test-a-jis7.ish") + sample("test-b-sjis.ish") + other;
    EXPECT_EQ(run_ish(args, different), 1) << replace;
    EXPECT_EQ(different.out_sink.text(),
              "test.txt 52 ok\ntest.txt 52 ok (the same file again, written once)\n"
              "test.txt 5000 not written: a different file of that name was restored before it\n");
    EXPECT_EQ(different.err_sink.text(),
              "ish: test.txt came twice with different contents: the first one, in out/, was kept "
              "and this one not written\n");
    ASSERT_EQ(different.stored.size(), 1u);
    EXPECT_EQ(different.stored[0].data, sample("test.txt"));
  }
}

// Volumes are written beside the file only under names that are free,
// unless -o asks for replacing.
TEST(IshMain, VolumesKeepFilesThereUnlessReplacingIsAskedFor) {
  for (const bool replace : {false, true}) {
    FakeHost host;
    host.inputs["dir/big.lzh"] = testing::random_bytes(3000, 7);
    host.existing_files = {"dir/big.i01"};
    std::vector<std::string> args{"-e", "jis7", "-v", "30", "dir/big.lzh"};
    if (replace) args.insert(args.begin(), "-o");
    EXPECT_EQ(run_ish(args, host), replace ? 0 : 1) << replace;
    EXPECT_EQ(host.err_sink.text(),
              replace ? ""
                      : "ish: dir/big.i01 is already there and was kept: remove it first, "
                        "or use -o to replace it\n");
    EXPECT_EQ(host.stored.empty(), !replace);
  }
}

// Every reason for a file not written also goes to standard error.
TEST(IshMain, NotWrittenReasonsAlsoGoToStandardError) {
  FakeHost host;
  host.inputs["a.log"] = sample("test-a-jis7.ish");
  host.refused_names = {"test.txt"};
  EXPECT_EQ(run_ish({"-d", "out", "a.log"}, host), 1);
  EXPECT_EQ(host.out_sink.text(), "test.txt 52 not written: Permission denied\n");
  EXPECT_EQ(host.err_sink.text(), "ish: test.txt not written: Permission denied\n");
}

// A file that became shorter while it was encoded fails the run, and no
// volume of it is written.
TEST(IshMain, AFileCutShortWhileEncodedFails) {
  for (const bool volumes : {false, true}) {
    FakeHost host;
    host.inputs["f.bin"] = testing::random_bytes(3000, 3);
    host.cut_inputs = {"f.bin"};
    std::vector<std::string> args{"-e", "jis7", "f.bin"};
    if (volumes) args.insert(args.begin() + 2, {"-v", "30"});
    EXPECT_EQ(run_ish(args, host), 1) << volumes;
    EXPECT_NE(host.err_sink.text().find("ish: f.bin became shorter while it was read: what was "
                                        "written of it is not the file\n"),
              std::string::npos)
        << host.err_sink.text();
    EXPECT_TRUE(host.stored.empty());
  }
}

// A log that became shorter while it was read gives nothing; the other
// logs of the run are restored.
TEST(IshMain, ALogCutShortWhileReadGivesNothing) {
  FakeHost host;
  host.inputs["cut.log"] = sample("test-a-jis7.ish");
  host.inputs["whole.log"] = sample("rand5000-a-jis7.ish");
  host.cut_inputs = {"cut.log"};
  EXPECT_EQ(run_ish({"-d", "out", "cut.log", "whole.log"}, host), 1);
  EXPECT_EQ(host.out_sink.text(), "rand5000.bin 5000 ok\n");
  EXPECT_EQ(host.err_sink.text(),
            "ish: cut.log became shorter while it was read: nothing of it restored\n");
  ASSERT_EQ(host.stored.size(), 1u);
  EXPECT_EQ(host.stored[0].name, "rand5000.bin");
}

TEST(IshMain, LogsThatCannotBeReadOrHoldNothing) {
  FakeHost chat;
  chat.inputs["chat.log"] = "hello\n";
  EXPECT_EQ(run_ish({"chat.log", "/m", "w/"}, chat), 0);
  EXPECT_EQ(chat.out_sink.text(), "");
  EXPECT_EQ(chat.err_sink.text(),
            "ish: no ISH header line in chat.log; its text is ASCII only\r\n");
  FakeHost host;
  host.inputs["chat.log"] = "hello\n";
  EXPECT_EQ(run_ish({"-d", "o", "chat.log", "gone.log"}, host), 1);
  EXPECT_EQ(host.out_sink.text(), "");
  EXPECT_EQ(host.err_sink.text(),
            "ish: cannot read gone.log: No such file or directory\n"
            "ish: no ISH header line in chat.log; its text is ASCII only\n");
}

TEST(IshMain, VolumesFromSeveralLogs) {
  FakeHost encoder;
  encoder.inputs["dir/big.lzh"] = testing::random_bytes(20000, 4);
  EXPECT_EQ(run_ish({"-e", "jis8", "-v", "100", "dir/big.lzh"}, encoder), 0);
  ASSERT_GE(encoder.stored.size(), 3u);
  EXPECT_EQ(encoder.stored[0].prefix, "dir/");
  EXPECT_EQ(encoder.stored[0].name, "big.i01");
  std::string listing;
  FakeHost decoder;
  std::vector<std::string> args = {"-d", "out"};
  for (std::size_t i = encoder.stored.size(); i-- > 0;) {
    const auto& volume = encoder.stored[i];
    listing = "dir/" + volume.name + "\n" + listing;
    decoder.inputs[volume.name] = volume.data;
    args.push_back(volume.name);
  }
  EXPECT_EQ(encoder.out_sink.text(), listing);
  EXPECT_EQ(run_ish(args, decoder), 0);
  EXPECT_EQ(decoder.out_sink.text(), "big.lzh 20000 ok\n");
  ASSERT_EQ(decoder.stored.size(), 1u);
  EXPECT_EQ(decoder.stored[0].data, encoder.inputs["dir/big.lzh"]);
}

TEST(IshMain, EncodingWritesTheTextOfEveryFile) {
  FakeHost host;
  host.inputs["a/test.txt"] = sample("test.txt");
  host.inputs["b"] = "";
  EXPECT_EQ(run_ish({"-e", "jis7", "a/test.txt", "b", "c"}, host), 1);
  const auto lines = testing::split_lines(host.out_sink.text());
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "<<< test.txt for UNIX ( use jis7 ish ) [ 8 lines ] Ver1.00 >>>");
  EXPECT_EQ(lines[8], "<<< b for UNIX ( use jis7 ish ) [ 8 lines ] Ver1.00 >>>");
  EXPECT_EQ(host.err_sink.text(),
            "ish: b will be restored as b. (an ISH header holds an 8+3 name)\n"
            "ish: cannot read c: No such file or directory\n");
  // Both come back, the empty one named "b." for its blank extension.
  FakeHost back;
  back.inputs["log"] = host.out_sink.text();
  EXPECT_EQ(run_ish({"-d", ".", "log"}, back), 0);
  EXPECT_EQ(back.out_sink.text(), "test.txt 52 ok\nb. 0 ok\n");
}

// Only the part after the last "/" or "\\" names the file, however the
// path was written: the header, the note and the restored file agree.
TEST(IshMain, EncodingNamesTheFileByTheLastPartOfItsPath) {
  for (const std::string path : {"work\\README.TXT", "sub/README.TXT", "C:\\log\\sub/README.TXT"}) {
    FakeHost host;
    host.inputs[path] = sample("test.txt");
    EXPECT_EQ(run_ish({"-e", "jis7", path}, host), 0) << path;
    EXPECT_EQ(host.err_sink.text(), "") << path;
    EXPECT_EQ(testing::split_lines(host.out_sink.text()).at(0),
              "<<< README.TXT for UNIX ( use jis7 ish ) [ 8 lines ] Ver1.00 >>>")
        << path;
    FakeHost back;
    back.inputs["log"] = host.out_sink.text();
    EXPECT_EQ(run_ish({"-d", ".", "log"}, back), 0) << path;
    ASSERT_EQ(back.stored.size(), 1u) << path;
    EXPECT_EQ(back.stored[0].name, "README.TXT") << path;
    EXPECT_EQ(back.stored[0].data, sample("test.txt")) << path;

    // Volumes are written beside the file, named after it alone.
    FakeHost volumes;
    volumes.inputs[path] = sample("test.txt");
    EXPECT_EQ(run_ish({"-e", "jis7", "-v", "100", path}, volumes), 0) << path;
    const std::string directory = path.substr(0, path.size() - std::string("README.TXT").size());
    EXPECT_EQ(volumes.opened_stores, std::vector<std::string>{directory}) << path;
    ASSERT_EQ(volumes.stored.size(), 1u) << path;
    EXPECT_EQ(volumes.stored[0].name, "README.i01") << path;
  }
}

TEST(IshMain, UsageErrorsShowTheUsageOnStandardError) {
  const std::vector<std::vector<std::string>> cases = {
      {"-e"}, {"-x"}, {}, {"--help", "more"}, {"-d", "out"}, {"-log.txt"}};
  for (const auto& args : cases) {
    FakeHost host;
    EXPECT_EQ(run_ish(args, host), 2) << (args.empty() ? "(none)" : args[0]);
    const std::string err = host.err_sink.text();
    EXPECT_EQ(err.rfind("ish: ", 0), 0u) << err;
    EXPECT_EQ(err.substr(err.find('\n') + 1), help_text()) << err;
    EXPECT_EQ(host.out_sink.text(), "");
  }
  FakeHost wrong_mode;
  run_ish({"-e", "base64", "f"}, wrong_mode);
  EXPECT_EQ(wrong_mode.err_sink.text().substr(0, wrong_mode.err_sink.text().find('\n') + 1),
            "ish: unknown mode \"base64\" (jis7, jis8, sjis (shift_jis) or nonkana (non-kana))\n");
}

TEST(IshMain, HelpAndVersionGoToStandardOutput) {
  FakeHost help;
  EXPECT_EQ(run_ish({"--help"}, help), 0);
  EXPECT_EQ(help.out_sink.text(), help_text());
  EXPECT_EQ(help.err_sink.text(), "");
  FakeHost version;
  EXPECT_EQ(run_ish({"--version"}, version), 0);
  EXPECT_EQ(version.out_sink.text(), version_text());
  EXPECT_EQ(version.err_sink.text(), "");
}

TEST(IshMain, VexloFormDirectoryGetsItsSlashWhenItIsOne) {
  // The host's own separator: "/", or "\\" on Windows.
  const std::string work_dir =
      "work" + std::string(1, platform::host_path_rules().directory_separator);
  const struct {
    std::string argument;
    std::vector<std::string> directories;
    std::string store;
  } cases[] = {
      {"work", {"work"}, work_dir},     {"work", {}, "work"},  // names no directory: a plain prefix
      {"work/x-", {"work"}, "work/x-"}, {"work/", {"work/"}, "work/"}, {"w\\", {"w\\"}, "w\\"},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.inputs["-log.txt"] = sample("test-a-jis7.ish");
    host.directories = c.directories;
    EXPECT_EQ(run_ish({"-log.txt", "/m", c.argument, "/?", c.argument, "/*", c.argument}, host), 0)
        << c.argument << host.err_sink.text();
    EXPECT_EQ(host.opened_stores, std::vector<std::string>{c.store}) << c.argument;
    ASSERT_EQ(host.stored.size(), 1u) << c.argument;
    EXPECT_EQ(host.stored[0].name, "test.txt") << c.argument;
  }
}

TEST(IshMain, EncodingSaysWhenTheNameIsShortened) {
  const struct {
    std::string path;
    std::string note;  // empty: the file comes back under its own name
  } cases[] = {
      {"dir/test.txt", ""},
      {"A.B", ""},
      {"dir/longfilename.txt", "ish: dir/longfilename.txt will be restored as longfile.txt"},
      {"page.html", "ish: page.html will be restored as page.htm"},
      {"x.tar.gz", "ish: x.tar.gz will be restored as x.tar"},
      {"my file.txt", "ish: my file.txt will be restored as my_file.txt"},
      {"README", "ish: README will be restored as README."},
  };
  for (const auto& c : cases) {
    for (const bool volumes : {false, true}) {
      FakeHost host;
      host.inputs[c.path] = sample("test.txt");
      std::vector<std::string> args = {"-e", "shift_jis"};
      if (volumes) args.insert(args.end(), {"-v", "100"});
      args.push_back(c.path);
      EXPECT_EQ(run_ish(args, host), 0) << c.path;
      const std::string want =
          c.note.empty() ? "" : c.note + " (an ISH header holds an 8+3 name)\n";
      EXPECT_EQ(host.err_sink.text(), want) << c.path << " volumes " << volumes;
    }
  }
}

}  // namespace
}  // namespace ish
