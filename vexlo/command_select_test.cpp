#include "vexlo/command_select.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "tests/support/failing_allocator.h"
#include "vexlo/testing/run_over_fakes.h"

namespace vexlo {
namespace {

using Args = std::vector<std::string>;

// Rules as the configuration file's lines give them.
RuleList rules_of(std::initializer_list<std::string_view> lines) {
  RuleList rules;
  for (const auto line : lines) {
    CommandRule rule;
    EXPECT_EQ(parse_rule_line(line, rule), RuleLineResult::made) << line;
    rules.push_back(rule);
  }
  return rules;
}

struct Selected {
  bool run;
  Args command;
  std::uint16_t options;
  RunStatus status;
};

Selected select(const RuleList& rules, std::string name,
                const std::optional<std::string>& work_dir = std::nullopt) {
  FileEntry entry{std::move(name)};
  entry.options = 0x1234;  // what the entry held before
  Selected s{false, {"stale", "vector"}, 0, k_initial_run_status};
  testing::RunOverFakes fakes(work_dir);
  fakes.run.active_rules = rules;
  s.run = select_command(fakes.run, entry, s.command);
  s.status = fakes.run.status;
  s.options = entry.options;
  return s;
}

TEST(SelectCommand, MatchesTheExtension) {
  // The program of each rule tells which one matched.
  CommandRule empty_pattern{"", DEFAULT_OPTIONS, {"empty"}};
  struct Case {
    const char* what;
    RuleList rules;
    std::string name;
    std::optional<std::string> program;  // none: no rule matched
  } cases[] = {
      {"lower-case pattern", rules_of({"lzh lha\n"}), "DATA.LZH", "lha"},
      {"upper-case pattern", rules_of({"LZH lha\n"}), "DATA.LZH", "lha"},
      {"mixed-case pattern", rules_of({"LzH lha\n"}), "data.lzh", "lha"},
      {"shorter extension", rules_of({"lzh lha\n"}), "DATA.LZ", std::nullopt},
      {"longer extension", rules_of({"lzh lha\n"}), "DATA.LZHX", std::nullopt},
      {"no extension", rules_of({"lzh lha\n", "txt more\n"}), "README", std::nullopt},
      {"no extension, empty pattern", RuleList{empty_pattern}, "README", "empty"},
      {"name ending in a dot, empty pattern", RuleList{empty_pattern}, "README.", "empty"},
      {"extension, empty pattern", RuleList{empty_pattern}, "A.TXT", std::nullopt},
      {"??? takes a file without extension", rules_of({"??? all\n"}), "README", "all"},
      {"??? with more characters", rules_of({"???x all\n"}), "A.TXT", "all"},
      {"?? alone is a plain pattern", rules_of({"?? two\n"}), "A.TXT", std::nullopt},
      {"?? matches its own extension", rules_of({"?? two\n"}), "A.??", "two"},
      {"first rule wins", rules_of({"lzh first\n", "lzh second\n"}), "A.LZH", "first"},
      {"??? hides the rules after it", rules_of({"??? all\n", "lzh lha\n"}), "A.LZH", "all"},
      {"??? after lzh", rules_of({"lzh lha\n", "??? all\n"}), "A.LZH", "lha"},
      {"pattern with line feed never matches", rules_of({"lzh\n", "??? all\n"}), "A.LZH", "all"},
      {"only the last dot counts", rules_of({"txt t\n", "lzh l\n"}), "A.TXT.LZH", "l"},
      {"eight characters compared", rules_of({"abcdefghij long\n"}), "X.ABCDEFGHI", "long"},
      {"eighth character differs", rules_of({"abcdefghij long\n"}), "X.ABCDEFGZ", std::nullopt},
      // Lower-casing leaves the second byte 0x41 ("A") of a two-byte character alone.
      {"two-byte extension", rules_of({"\x83\x41 kana\n"}), "A.\x83\x41", "kana"},
      {"second byte not lower-cased", rules_of({"\x83\x61 kana\n"}), "A.\x83\x41", std::nullopt},
      {"halfwidth katakana", rules_of({"\xB1\xB2 half\n"}), "A.\xB1\xB2", "half"},
  };
  for (const auto& c : cases) {
    const Selected s = select(c.rules, c.name);
    if (!c.program) {
      EXPECT_FALSE(s.run) << c.what;
      EXPECT_TRUE(s.command.empty()) << c.what;
      EXPECT_EQ(s.options, 0x1234) << c.what << ": a file no rule fits keeps its options";
      continue;
    }
    EXPECT_TRUE(s.run) << c.what;
    ASSERT_FALSE(s.command.empty()) << c.what;
    EXPECT_EQ(s.command[0], *c.program) << c.what;
    EXPECT_EQ(s.options, DEFAULT_OPTIONS) << c.what;
    EXPECT_EQ(s.status, k_initial_run_status) << c.what;
  }
}

TEST(SelectCommand, ReplacesFilePlaceholders) {
  struct Case {
    const char* what;
    std::string_view line;
    std::string name;
    std::optional<std::string> work_dir;
    Args command;
  } cases[] = {
      {"dos work directory",
       "lzh lha e $FILE$\n",
       "DATA.LZH",
       "C:\\WORK\\",
       {"lha", "e", "C:\\WORK\\DATA.LZH"}},
      {"dos work directory, without extension",
       "<*-******>lzh lha e $FILE$\n",
       "DATA.LZH",
       "C:\\WORK\\",
       {"lha", "e", "C:\\WORK\\DATA"}},
      {"posix work directory",
       "lzh lha e $FILE$\n",
       "DATA.LZH",
       "/work/",
       {"lha", "e", "/work/DATA.LZH"}},
      {"posix work directory, without extension",
       "<*-******>lzh lha e $FILE$\n",
       "DATA.LZH",
       "/work/",
       {"lha", "e", "/work/DATA"}},
      {"no separator is added",
       "lzh lha e $FILE$\n",
       "DATA.LZH",
       "C:\\WORK",
       {"lha", "e", "C:\\WORKDATA.LZH"}},
      {"no work directory",
       "lzh lha e $FILE$\n",
       "DATA.LZH",
       std::nullopt,
       {"lha", "e", "DATA.LZH"}},
      {"backslash directory part dropped",
       "??? v $FILE$\n",
       "SUB\\DATA.LZH",
       "/work/",
       {"v", "/work/DATA.LZH"}},
      {"slash directory part dropped",
       "??? v $FILE$\n",
       "../../etc/passwd",
       "/work/",
       {"v", "/work/passwd"}},
      {"0x5C second byte stays in the name",
       "??? v $FILE$\n",
       "\x95\x5C.TXT",
       "/work/",
       {"v", "/work/\x95\x5C.TXT"}},
      {"text after the placeholder dropped",
       "??? v $FILE$xyz\n",
       "A.TXT",
       "/work/",
       {"v", "/work/A.TXT"}},
      {"placeholder after other text", "??? v x$FILE$\n", "A.TXT", "/work/", {"v", "x$FILE$"}},
      {"lower-case placeholder", "??? v $file$\n", "A.TXT", "/work/", {"v", "$file$"}},
      {"part of the placeholder", "??? v $FILE\n", "A.TXT", "/work/", {"v", "$FILE"}},
      {"placeholder as program", "exe $FILE$ -v\n", "GAME.EXE", "/work/", {"/work/GAME.EXE", "-v"}},
      {"placeholder as program, without extension",
       "<*-******>exe $FILE$\n",
       "GAME.EXE",
       "/work/",
       {"/work/GAME"}},
      {"every placeholder replaced",
       "??? cmp $FILE$ $FILE$.bak\n",
       "A.TXT",
       "/w/",
       {"cmp", "/w/A.TXT", "/w/A.TXT"}},
      {"no dot to strip", "<*-******>??? v $FILE$\n", "README", "/w/", {"v", "/w/README"}},
      {"last dot of the whole name stripped",
       "<*-******>??? v $FILE$\n",
       "A.B\\C",
       "/w/",
       {"v", "/w/A"}},
      {"no placeholder", "??? echo hello\n", "A.TXT", "/w/", {"echo", "hello"}},
  };
  for (const auto& c : cases) {
    const Selected s = select(rules_of({c.line}), c.name, c.work_dir);
    EXPECT_TRUE(s.run) << c.what;
    EXPECT_EQ(s.command, c.command) << c.what;
  }
}

TEST(SelectCommand, OptionsAreCopiedEvenWhenNothingRuns) {
  const Selected s = select(rules_of({"<-*****++>lzh lha e $FILE$\n"}), "A.LZH", "/w/");
  EXPECT_FALSE(s.run);
  EXPECT_EQ(s.options, 0xFFDE);
  // The command is built all the same; it is just not asked for.
  EXPECT_EQ(s.command, (Args{"lha", "e", "/w/A.LZH"}));
  EXPECT_EQ(s.status, k_initial_run_status);
}

TEST(SelectCommand, RuleWithoutProgramGivesAnEmptyVector) {
  const Selected s = select(rules_of({"lzh =\n"}), "A.LZH", "/w/");
  EXPECT_TRUE(s.run);  // the runner starts nothing and gives -1
  EXPECT_TRUE(s.command.empty());
  EXPECT_EQ(s.options, DEFAULT_OPTIONS);
}

TEST(SelectCommand, NothingRunsForANameThatNamesNoFile) {
  struct Case {
    std::string_view line;
    std::string name;
  } cases[] = {
      {"??? v $FILE$\n", ""},
      {"??? v $FILE$\n", "."},
      {"??? v $FILE$\n", ".."},
      {"??? v $FILE$\n", "SUB\\"},
      {"??? v $FILE$\n", "sub/.."},
      {"??? echo hello\n", ".."},
      // Without its extension the name would leave the bare work directory.
      {"<*-******>lzh v $FILE$\n", ".lzh"},
      {"<*-******>??? v $FILE$\n", "SUB\\.TXT"},
  };
  for (const auto& c : cases) {
    const RuleList rules = rules_of({c.line});
    const Selected s = select(rules, c.name, "/w/");
    EXPECT_FALSE(s.run) << c.name;
    EXPECT_TRUE(s.command.empty()) << c.name;
    EXPECT_EQ(s.options, rules[0].options) << c.name << ": the matched rule's options";
    EXPECT_EQ(s.status, k_initial_run_status) << c.name;
  }
  // With its extension the same name is a file of the work directory.
  const Selected kept = select(rules_of({"lzh v $FILE$\n"}), ".lzh", "/w/");
  EXPECT_TRUE(kept.run);
  EXPECT_EQ(kept.command, (Args{"v", "/w/.lzh"}));
}

TEST(SelectCommand, MemoryShortage) {
  // Long enough texts that every one needs an allocation of its own.
  const RuleList rules =
      rules_of({"txt a-program-with-a-long-name --an-option-that-is-long $FILE$ $FILE$\n"});
  const std::optional<std::string> work_dir = "/a/rather/long/work/directory/for/the/test/";
  const Args full = {"a-program-with-a-long-name", "--an-option-that-is-long",
                     *work_dir + "SOME-LONG-NAME.TXT", *work_dir + "SOME-LONG-NAME.TXT"};
  bool failed_once = false;
  for (long allowed = 0;; ++allowed) {
    FileEntry entry{"SOME-LONG-NAME.TXT"};
    Args command = {"stale"};
    testing::RunOverFakes fakes(work_dir);
    fakes.run.active_rules = rules;
    const RunStatus& status = fakes.run.status;
    bool run;
    {
      test_support::AllocationFailure failure(allowed);
      run = select_command(fakes.run, entry, command);
    }
    EXPECT_EQ(entry.options, DEFAULT_OPTIONS) << allowed;
    if (status & RS_NO_MEMORY) {
      failed_once = true;
      EXPECT_FALSE(run) << allowed;
      EXPECT_TRUE(command.empty()) << allowed;
      continue;
    }
    EXPECT_TRUE(run);
    EXPECT_EQ(command, full);
    break;
  }
  EXPECT_TRUE(failed_once);
}

}  // namespace
}  // namespace vexlo
