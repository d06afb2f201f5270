#include "vexlo/configuration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tests/support/failing_allocator.h"
#include "tests/support/scratch_directory.h"
#include "vexlo/messages.h"
#include "vexlo/testing/fake_console.h"
#include "vexlo/testing/run_over_fakes.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

TEST(ParseRuleLine, OptionField) {
  struct Case {
    std::string line;
    std::optional<std::uint16_t> options;  // none: option error
  } cases[] = {
      {"<--******>lzh lha\n", 0xFF9C},
      {"<********-lzh lha\n", 0xFE9F},
      {"<+++++++++lzh lha\n", 0xFFFF},
      {"<---------lzh lha\n", 0xFE00},
      {"<********>lzh lha\n", DEFAULT_OPTIONS},
      {"<********+lzh lha\n", DEFAULT_OPTIONS},
      {"<*****+**>txt more $FILE$\n", 0xFFBF},
      {"<******+->txt more\n", 0xFF5F},
      {"<*-******>txt more\n", 0xFF9D},
      {"<*******>*lzh lha\n", std::nullopt},  // ">" in the eighth place
      {"<>********lzh\n", std::nullopt},
      {"<**** ***>lzh\n", std::nullopt},  // a blank inside the field
      {"<****\n", std::nullopt},          // the line ends inside the field
      {"<****", std::nullopt},
      {"<", std::nullopt},
      {"<x********lzh\n", std::nullopt},
      {"<********=lzh\n", std::nullopt},
      {" <--******>lzh lha\n", DEFAULT_OPTIONS},  // not in the first place: separators only
      {"--lzh lha\n", DEFAULT_OPTIONS},
      {"lzh <--******> lha\n", DEFAULT_OPTIONS},
  };
  for (const auto& c : cases) {
    CommandRule rule;
    const RuleLineResult made = parse_rule_line(c.line, rule);
    if (!c.options) {
      EXPECT_EQ(made, RuleLineResult::bad_option) << printable(c.line);
      continue;
    }
    ASSERT_EQ(made, RuleLineResult::made) << printable(c.line);
    EXPECT_EQ(rule.options, *c.options) << printable(c.line);
  }
}

TEST(ParseRuleLine, CutsNameProgramAndArguments) {
  struct Case {
    std::string line;
    std::string pattern;
    Args args;
  } cases[] = {
      {"lzh = lha e $FILE$\n", "lzh", {"lha", "e", "$FILE$"}},
      {"lzh=lha e $FILE$\n", "lzh", {"lha", "e", "$FILE$"}},
      {"lzh\tlha\te\t$FILE$\n", "lzh", {"lha", "e", "$FILE$"}},
      {"<********>lzh lha e $FILE$\n", "lzh", {"lha", "e", "$FILE$"}},
      {"???  $FILE$\n", "???", {"$FILE$"}},
      {"lzh\n", "lzh\n", {}},  // keeps its line feed: never matches
      {"\n", "\n", {}},
      {"   \t \n", "\n", {}},
      {"<********>\n", "\n", {}},
      {"  = +", "", {}},  // last line of only separators
      {"", "", {}},
      {"lzh", "lzh", {}},  // last line without line feed
      {"lzh =\n", "lzh", {}},
      {"lzh = \n", "lzh", {}},
      {"abcdefghij prog\n", "abcdefgh", {"prog"}},
      {"abcdefgh prog\n", "abcdefgh", {"prog"}},
      {"txt prog a=b\n", "txt", {"prog", "a=b"}},  // "=" is ordinary in arguments
      {"txt==prog\n", "txt", {"prog"}},
      {"lzh-lha e\n", "lzh", {"lha", "e"}},  // the "-" that ends the name is consumed
      {"txt*prog\n", "txt", {"prog"}},
      {"txt prog  \n", "txt", {"prog"}},
      {"txt prog<x -y\n", "txt", {"prog<x", "-y"}},
      {"x #y\n", "x", {"#y"}},
      {"txt prog\ta  \t b\n", "txt", {"prog", "a", "b"}},
      // Shift-JIS: a second byte that looks like a separator stays in its character.
      {"\x81= a b\n", "\x81=", {"a", "b"}},
      {"\x83\x5C\x83\x74 ed \x95\x5C\n", "\x83\x5C\x83\x74", {"ed", "\x95\x5C"}},
      {"\x83\x41\x83\x42\x83\x43\x83\x44\x83\x45 p\n", "\x83\x41\x83\x42\x83\x43\x83\x44", {"p"}},
      {"lzh\x81\n", "lzh\x81\n", {}},            // the line feed is the lead byte's second byte
      {"txt prog a\x81", "txt", {"prog", "a"}},  // an incomplete last character ends the text
      // A line holds text up to its first NUL byte only.
      {std::string("lzh\0 = lha e\n", 13), "lzh", {}},
      {std::string("\0lzh = lha\n", 11), "", {}},
      {std::string("txt prog a\0b c\n", 15), "txt", {"prog", "a"}},
  };
  for (const auto& c : cases) {
    CommandRule rule;
    ASSERT_EQ(parse_rule_line(c.line, rule), RuleLineResult::made) << printable(c.line);
    EXPECT_EQ(rule.pattern, c.pattern) << printable(c.line);
    EXPECT_EQ(rule.args, c.args) << printable(c.line);
    EXPECT_EQ(rule.arg_count(), c.args.empty() ? 0 : c.args.size() - 1) << printable(c.line);
    EXPECT_EQ(rule.options, DEFAULT_OPTIONS) << printable(c.line);
  }
}

TEST(ParseRuleLine, KeepsAtMostFourteenArguments) {
  std::string line = "x prog";
  Args expected = {"prog"};
  for (int i = 1; i <= 20; ++i) {
    line += " a" + std::to_string(i);
    if (i <= 14) expected.push_back("a" + std::to_string(i));
  }
  line += '\n';
  CommandRule rule;
  ASSERT_EQ(parse_rule_line(line, rule), RuleLineResult::made);
  EXPECT_EQ(rule.args, expected);
  EXPECT_EQ(rule.arg_count(), 14u);

  // Exactly fourteen: all kept.
  CommandRule fourteen;
  ASSERT_EQ(parse_rule_line("x p 1 2 3 4 5 6 7 8 9 10 11 12 13 14\n", fourteen),
            RuleLineResult::made);
  EXPECT_EQ(fourteen.arg_count(), 14u);
  EXPECT_EQ(fourteen.args.back(), "14");
}

TEST(ClassifyLine, FirstCharactersDecide) {
  struct Case {
    std::string line;
    LineKind kind;
  } cases[] = {
      {"# comment\n", LineKind::comment},
      {"#\n", LineKind::comment},
      {std::string("#\0x\n", 4), LineKind::comment},
      {" # not a comment\n", LineKind::rule},
      {"//EXIT\n", LineKind::exit_line},
      {"//EXIT and the rest\n", LineKind::exit_line},
      {"//EXIT", LineKind::exit_line},
      {"//VXL\n", LineKind::section_line},
      {"//VXLxyz\n", LineKind::section_line},
      {"//exit\n", LineKind::rule},
      {"//vxl\n", LineKind::rule},
      {" //EXIT\n", LineKind::rule},
      {" //VXL\n", LineKind::rule},
      {"//EXI\n", LineKind::rule},
      {"/VXL\n", LineKind::rule},
      {std::string("//VX\0L\n", 7), LineKind::rule},
      {std::string("\0#\n", 3), LineKind::rule},
      {"\n", LineKind::rule},
      {"", LineKind::rule},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_line(c.line), c.kind) << printable(c.line);
}

// Reads one section of `text` as the run reads the file.
struct Section {
  SectionEnd end;
  RuleList rules;
  std::size_t count;
  RunStatus status;
  std::string output;
};

Section read_section(TextReader& reader) {
  testing::FakeConsole console;
  Section s{SectionEnd::end_of_file, {}, 99, k_initial_run_status, {}};
  s.end = read_rule_section(reader, s.rules, s.count, s.status, console);
  s.output = console.output;
  return s;
}

std::vector<std::string> patterns(const RuleList& rules) {
  std::vector<std::string> out;
  for (const auto& r : rules) out.push_back(r.pattern);
  return out;
}

TEST(ReadRuleSection, EndsAndCounts) {
  struct Case {
    const char* what;
    std::string text;
    SectionEnd end;
    std::vector<std::string> patterns;
    RunStatus status;
  } cases[] = {
      {"comments only", "# a\n#b\n", SectionEnd::end_of_file, {}, k_initial_run_status},
      {"exit first", "//EXIT\nlzh lha\n", SectionEnd::exit_line, {}, k_initial_run_status},
      {"section line first",
       "//VXL\nlzh lha\n",
       SectionEnd::next_section,
       {},
       k_initial_run_status},
      {"rules then section",
       "a x\n# c\nb y\n//VXL more\nc z\n",
       SectionEnd::next_section,
       {"a", "b"},
       k_initial_run_status},
      {"empty and blank lines",
       "a x\n\n  \t\nb y\n",
       SectionEnd::end_of_file,
       {"a", "\n", "\n", "b"},
       k_initial_run_status},
      {"last line without line feed",
       "a x\nlzh",
       SectionEnd::end_of_file,
       {"a", "lzh"},
       k_initial_run_status},
      {"carriage returns dropped",
       "a\r x\r\n\rb y\r\n",
       SectionEnd::end_of_file,
       {"a", "b"},
       k_initial_run_status},
      {"ctrl-z ends the text",
       "a x\n\x1A"
       "b y\n",
       SectionEnd::end_of_file,
       {"a"},
       k_initial_run_status},
      {"option error keeps the rules before",
       "a x\nb y\n<*******>*c z\nd w\n",
       SectionEnd::error,
       {"a", "b"},
       k_initial_run_status | RS_BAD_OPTION},
  };
  for (const auto& c : cases) {
    TextReader reader(c.text);
    const Section s = read_section(reader);
    EXPECT_EQ(s.end, c.end) << c.what;
    EXPECT_EQ(patterns(s.rules), c.patterns) << c.what;
    EXPECT_EQ(s.count, c.patterns.size()) << c.what;
    EXPECT_EQ(s.status, c.status) << c.what;
    const std::string message = std::string(msg::k_bad_option) + "\r\n";
    EXPECT_EQ(s.output, (c.status & RS_BAD_OPTION) ? message : "") << c.what;
  }
}

TEST(ReadRuleSection, LongLinesAreReadInPiecesOf255) {
  const std::string text = "txt prog " + std::string(300, 'a') + "\nlzh lha\n";
  TextReader reader(text);
  const Section s = read_section(reader);
  ASSERT_EQ(s.rules.size(), 3u);
  EXPECT_EQ(s.rules[0].args, (Args{"prog", std::string(255 - 9, 'a')}));
  // The rest of the line is a rule line of its own.
  EXPECT_EQ(s.rules[1].pattern, "aaaaaaaa");
  EXPECT_TRUE(s.rules[1].args.empty());
  EXPECT_EQ(s.rules[2].pattern, "lzh");

  // A line of exactly 255 characters before its line feed: the line feed
  // alone is the next piece, a never-matching rule.
  const std::string exact = "txt prog " + std::string(246, 'b') + "\n";
  TextReader exact_reader(exact);
  const Section e = read_section(exact_reader);
  ASSERT_EQ(e.rules.size(), 2u);
  EXPECT_EQ(e.rules[1].pattern, "\n");

  // A "//VXL" that a long line pushes into the next piece begins a line there.
  const std::string pushed = std::string(255, 'c') + "//VXL\nd e\n";
  TextReader pushed_reader(pushed);
  const Section p = read_section(pushed_reader);
  EXPECT_EQ(p.end, SectionEnd::next_section);
  EXPECT_EQ(p.count, 1u);
}

TEST(ReadRuleSection, VeryLongLineWithoutLineFeed) {
  const std::string text(100000, 'x');
  TextReader reader(text);
  const Section s = read_section(reader);
  EXPECT_EQ(s.end, SectionEnd::end_of_file);
  EXPECT_EQ(s.count, (100000 + 254) / 255);
  for (const auto& r : s.rules) {
    EXPECT_EQ(r.pattern, "xxxxxxxx");
    EXPECT_TRUE(r.args.empty());
  }
}

TEST(ReadRuleSection, BinaryBytesGiveWellFormedRules) {
  std::mt19937 random(12345);
  std::string text;
  for (int i = 0; i < 200000; ++i) {
    // Mostly bytes that matter to the reader and the tokens, some of any value.
    static constexpr char k_interesting[] = {'\n', '\r', ' ', '\t', '=', '<',    '>',    '*',   '+',
                                             '-',  '#',  '/', '\0', 'a', '\x81', '\xE0', '\xFC'};
    const unsigned r = random();
    text +=
        (r % 4 == 0) ? static_cast<char>(r >> 8) : k_interesting[(r >> 8) % sizeof k_interesting];
  }
  // No Ctrl-Z, so the whole text is read.
  for (auto& c : text) {
    if (c == '\x1A') c = 'z';
  }
  TextReader reader(text);
  const Section s = read_section(reader);
  EXPECT_EQ(s.count, s.rules.size());
  for (const auto& r : s.rules) {
    EXPECT_LE(r.pattern.size(), k_pattern_length);
    EXPECT_LE(r.args.size(), k_max_arguments + 1);
    EXPECT_EQ(r.pattern.find('\0'), std::string::npos);
    EXPECT_EQ(r.pattern.find('\r'), std::string::npos);
    for (const auto& a : r.args) {
      // Separators may stand inside a token only as second bytes of two-byte
      // characters; a NUL or CR never does.
      EXPECT_FALSE(a.empty());
      EXPECT_EQ(a.find_first_of(std::string("\r\0", 2)), std::string::npos) << printable(a);
    }
  }
}

TEST(ReadRuleSection, MemoryShortageEmptiesTheSection) {
  const std::string text = "a x y\nb z\n//VXL\nc w\n";
  bool failed_once = false;
  for (long allowed = 0;; ++allowed) {
    TextReader reader(text);
    RuleList rules;
    std::size_t count = 99;
    RunStatus status = k_initial_run_status;
    testing::FakeConsole console;
    SectionEnd end;
    {
      test_support::AllocationFailure failure(allowed);
      end = read_rule_section(reader, rules, count, status, console);
    }
    if (end == SectionEnd::error) {
      failed_once = true;
      EXPECT_TRUE(rules.empty()) << allowed;
      EXPECT_EQ(count, 0u) << allowed;
      EXPECT_EQ(status, k_initial_run_status | RS_NO_MEMORY) << allowed;
      EXPECT_EQ(console.output, "") << allowed;
      // Nothing more of the text is read after the shortage.
      continue;
    }
    EXPECT_EQ(end, SectionEnd::next_section);
    EXPECT_EQ(patterns(rules), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(status, k_initial_run_status);
    break;
  }
  EXPECT_TRUE(failed_once);
}

class ReadConfiguration : public ::testing::Test {
 protected:
  void write_cfg(const std::string& text) {
    std::ofstream(m_dir / "vexlo.cfg", std::ios::binary) << text;
  }
  std::string cfg() const { return (m_dir / "vexlo.cfg").string(); }

  struct Result {
    RuleCounts counts;
    RuleList active, second;
    RunStatus status = k_initial_run_status;
    std::string output;
    std::vector<std::string> reports;
  };
  Result read(const std::string& file_name) {
    Result r;
    // Lists that held rules before must not keep them.
    r.active.push_back(CommandRule{"old", DEFAULT_OPTIONS, {"old"}});
    r.second.push_back(CommandRule{"old", DEFAULT_OPTIONS, {"old"}});
    testing::RunOverFakes fakes;
    fakes.run.configuration = file_name;
    fakes.run.active_rules = r.active;
    fakes.run.second_rules = r.second;
    r.counts = read_configuration(fakes.run);
    r.active = fakes.run.active_rules;
    r.second = fakes.run.second_rules;
    r.status = fakes.run.status;
    r.output = fakes.console.output;
    r.reports = fakes.console.reports;
    return r;
  }

  test_support::ScratchDirectory m_scratch{"vexlo-config"};
  fs::path m_dir = m_scratch.path();
};

TEST_F(ReadConfiguration, Sections) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> first, second;
    RunStatus status;
  } cases[] = {
      {"one section", "lzh = lha e $FILE$\ntxt more\n", {"lzh", "txt"}, {}, k_initial_run_status},
      {"comments only", "# x\n# y\n", {}, {}, k_initial_run_status},
      {"exit line first", "//EXIT\nlzh lha\n", {}, {}, k_initial_run_status},
      {"section line first", "//VXL\na x\nb y\n", {}, {"a", "b"}, k_initial_run_status},
      {"two sections", "a x\n//VXL\nb y\n", {"a"}, {"b"}, k_initial_run_status},
      {"a third section is not read",
       "a x\n//VXL\nb y\n//VXL\nc z\n",
       {"a"},
       {"b"},
       k_initial_run_status},
      {"exit line ends the first section",
       "a x\n//EXIT\n//VXL\nb y\n",
       {"a"},
       {},
       k_initial_run_status},
      {"exit line in the second section",
       "a x\n//VXL\nb y\n//EXIT\nc z\n",
       {"a"},
       {"b"},
       k_initial_run_status},
      {"option error in the first section",
       "a x\n<*******>*b y\n//VXL\nc z\n",
       {"a"},
       {},
       k_initial_run_status | RS_BAD_OPTION},
      {"option error in the second section",
       "a x\n//VXL\nb y\n<bad\nc z\n",
       {"a"},
       {"b"},
       k_initial_run_status | RS_BAD_OPTION},
      {"dos line ends and ctrl-z",
       "a x\r\n//VXL\r\nb y\r\n\x1A"
       "c z\r\n",
       {"a"},
       {"b"},
       k_initial_run_status},
      {"empty file", "", {}, {}, k_initial_run_status},
  };
  for (const auto& c : cases) {
    write_cfg(c.text);
    const Result r = read(cfg());
    EXPECT_EQ(patterns(r.active), c.first) << c.what;
    EXPECT_EQ(patterns(r.second), c.second) << c.what;
    EXPECT_EQ(r.counts.first, c.first.size()) << c.what;
    EXPECT_EQ(r.counts.second, c.second.size()) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    const std::string message = std::string(msg::k_bad_option) + "\r\n";
    EXPECT_EQ(r.output, (c.status & RS_BAD_OPTION) ? message : "") << c.what;
  }
}

TEST_F(ReadConfiguration, UnreadableFileIsReported) {
  const std::string cfg = (m_dir / "vexlo.cfg").string();
  const std::string message = cfg + std::string(msg::k_no_file) + "\r\n";

  const Result missing = read(cfg);
  EXPECT_EQ(missing.output, message);
  EXPECT_EQ(missing.counts.first, 0u);
  EXPECT_EQ(missing.counts.second, 0u);
  EXPECT_TRUE(missing.active.empty());
  EXPECT_TRUE(missing.second.empty());
  EXPECT_EQ(missing.status, k_initial_run_status);  // no bit for a missing file
  EXPECT_FALSE(missing.counts.opened);

  fs::create_directory(cfg);
  const Result directory = read(cfg);
  EXPECT_EQ(directory.output, message);
  EXPECT_EQ(directory.counts.first + directory.counts.second, 0u);
  EXPECT_TRUE(directory.active.empty());
  EXPECT_EQ(directory.status, k_initial_run_status);
}

// Each trouble of the configuration gets one line on standard error, while
// standard output and the run status stay exactly as they were.
TEST_F(ReadConfiguration, TroublesAreReportedOnStandardError) {
  const std::string cfg = (m_dir / "vexlo.cfg").string();
  const std::string no_file = cfg + std::string(msg::k_no_file) + "\r\n";
  const std::string bad_option = std::string(msg::k_bad_option) + "\r\n";
  const std::string no_rule = "the configuration file " + cfg +
                              " gives no rule (a rule line is \"EXTENSION = PROGRAM "
                              "ARGUMENTS...\"); nothing is run";
  const auto malformed = [&](int line, const std::string& field) {
    return cfg + " line " + std::to_string(line) + ": malformed option field \"" + field +
           "\" (\"<\", then one of * + - for each of the bits 0 to 7, then \">\"); the lines "
           "after it are not read";
  };
  struct Case {
    const char* what;
    std::optional<std::string> text;  // none: no file; "/": a directory
    std::string output;
    RunStatus status;
    std::size_t rules;
    std::vector<std::string> reports;
  };
  const std::vector<Case> cases = {
      {"no file",
       std::nullopt,
       no_file,
       k_initial_run_status,
       0,
       {"cannot open the configuration file " + cfg +
        ": No such file or directory; without rules nothing is run"}},
      {"a directory",
       "/",
       no_file,
       k_initial_run_status,
       0,
       {"cannot open the configuration file " + cfg +
        ": not a regular file; without rules nothing is run"}},
      {"comments only", "# a\n# b\n", "", k_initial_run_status, 0, {no_rule}},
      {"an exit line first", "//EXIT\ntxt show\n", "", k_initial_run_status, 0, {no_rule}},
      {"bad field after a comment and a line of two pieces",
       "# c\nlong " + std::string(300, 'x') + "\n<++> txt = x\nb y\n",
       bad_option,
       k_initial_run_status | RS_BAD_OPTION,
       2,
       {malformed(3, "<++> txt =")}},
      {"bad field in the second section",
       "a x\n//VXL\n# c\nb y\n<*******>txt\n",
       bad_option,
       k_initial_run_status | RS_BAD_OPTION,
       2,
       {malformed(5, "<*******>t")}},
      {"bad field cut by the line end on the first line",
       "<+-\ntxt show\n",
       bad_option,
       k_initial_run_status | RS_BAD_OPTION,
       0,
       {malformed(1, "<+-"), no_rule}},
      {"nothing wrong", "txt show $FILE$\n//VXL\ntxt view\n", "", k_initial_run_status, 2, {}},
  };
  for (const Case& c : cases) {
    fs::remove_all(m_dir / "vexlo.cfg");
    if (c.text == "/") {
      fs::create_directory(m_dir / "vexlo.cfg");
    } else if (c.text) {
      write_cfg(*c.text);
    }
    const Result r = read(cfg);
    EXPECT_EQ(r.output, c.output) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.counts.first + r.counts.second, c.rules) << c.what;
    EXPECT_EQ(r.reports, c.reports) << c.what;
  }
}

TEST_F(ReadConfiguration, MemoryShortage) {
  write_cfg("a x\nb y\n//VXL\nc z\nd w\n");
  bool failed_once = false;
  for (long allowed = 0;; ++allowed) {
    testing::RunOverFakes fakes;
    fakes.run.configuration = cfg();
    const RuleList& active = fakes.run.active_rules;
    const RuleList& second = fakes.run.second_rules;
    const RunStatus& status = fakes.run.status;
    const testing::FakeConsole& console = fakes.console;
    RuleCounts counts;
    {
      test_support::AllocationFailure failure(allowed);
      counts = read_configuration(fakes.run);
    }
    EXPECT_EQ(counts.first, active.size()) << allowed;
    EXPECT_EQ(counts.second, second.size()) << allowed;
    if (status & RS_NO_MEMORY) {
      failed_once = true;
      EXPECT_EQ(console.output, "") << allowed;
      // The section that ran short is empty; the second is never read after
      // a shortage in the first.
      if (active.empty()) {
        EXPECT_TRUE(second.empty()) << allowed;
      } else {
        EXPECT_EQ(patterns(active), (std::vector<std::string>{"a", "b"})) << allowed;
        EXPECT_TRUE(second.empty()) << allowed;
      }
      continue;
    }
    EXPECT_EQ(patterns(active), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(patterns(second), (std::vector<std::string>{"c", "d"}));
    break;
  }
  EXPECT_TRUE(failed_once);
}

}  // namespace
}  // namespace vexlo
