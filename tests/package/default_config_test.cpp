// The configurations shipped with vexlo (config/vexlo.cfg for Linux,
// packaging/windows/vexlo.cfg in the Windows zip), read by vexlo's own
// reader: every line is a comment or a rule that can match, no option field
// is bad, and each kind of file gets the command and the deletion policy
// the file's comments promise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexlo/command_select.h"
#include "vexlo/configuration.h"
#include "vexlo/file_entry.h"
#include "vexlo/testing/fake_console.h"
#include "vexlo/testing/run_over_fakes.h"

namespace vexlo {
namespace {

struct Shipped {
  RuleList first;
  RuleList second;
  RuleCounts counts;
  RunStatus status = 0;
  std::string output;
};

constexpr const char* k_linux_cfg = VEXLO_SOURCE_DIR "/config/vexlo.cfg";
constexpr const char* k_windows_cfg = VEXLO_SOURCE_DIR "/packaging/windows/vexlo.cfg";

void read_shipped(Shipped& shipped, const char* cfg = k_linux_cfg) {
  testing::RunOverFakes fakes;
  fakes.run.configuration = cfg;
  fakes.run.status = 0;
  shipped.counts = read_configuration(fakes.run);
  shipped.first = fakes.run.active_rules;
  shipped.second = fakes.run.second_rules;
  shipped.status = fakes.run.status;
  shipped.output = fakes.console.output;
}

TEST(ShippedConfiguration, IsReadWholeWithoutABadLine) {
  for (const char* program : {k_linux_cfg, k_windows_cfg}) {
    SCOPED_TRACE(program);
    Shipped shipped;
    read_shipped(shipped, program);
    EXPECT_EQ(shipped.output, "");
    EXPECT_EQ(shipped.status, 0);
    EXPECT_GT(shipped.counts.first, 0u);
    EXPECT_EQ(shipped.counts.second, 0u);
    for (const CommandRule& rule : shipped.first) {
      // A line feed in the pattern would be a blank or cut line: a rule that
      // never matches.
      EXPECT_EQ(rule.pattern.find('\n'), std::string::npos) << rule.pattern;
      EXPECT_FALSE(rule.args.empty()) << rule.pattern << " names no program";
      // Written out on every rule, never left to the default.
      EXPECT_NE(rule.options, DEFAULT_OPTIONS) << rule.pattern;
    }
    // The catch-all comes last, so it hides no rule.
    ASSERT_FALSE(shipped.first.empty());
    EXPECT_EQ(shipped.first.back().pattern, "???");
  }
}

TEST(ShippedConfiguration, ShowsTextsListsTheRestAndKeepsEverything) {
  Shipped shipped;
  read_shipped(shipped);
  struct Case {
    std::string name;
    std::vector<std::string> command;
    bool key = false;  // a text: a person reads one at a time
  };
  const std::vector<std::string> show = {"iconv", "-f", "CP932", "-t", "UTF-8"};
  const auto shown = [&](const std::string& path) {
    std::vector<std::string> command = show;
    command.push_back(path);
    return command;
  };
  const Case cases[] = {
      {"README.TXT", shown("work/README.TXT"), true},
      {"NOTES.DOC", shown("work/NOTES.DOC"), true},
      {"READ.ME", shown("work/READ.ME"), true},
      {"FIRST.1ST", shown("work/FIRST.1ST"), true},
      {"NEWS.JIS", {"iconv", "-f", "ISO-2022-JP", "-t", "UTF-8", "work/NEWS.JIS"}, true},
      {"DATA.BIN", {"ls", "-l", "work/DATA.BIN"}},
      {"NOEXT", {"ls", "-l", "work/NOEXT"}},
      {"GAME.LZH", {"ls", "-l", "work/GAME.LZH"}},
  };
  for (const Case& c : cases) {
    FileEntry entry(c.name);
    std::vector<std::string> command;
    testing::RunOverFakes fakes(std::string("work/"));
    fakes.run.active_rules = shipped.first;
    EXPECT_TRUE(select_command(fakes.run, entry, command)) << c.name;
    EXPECT_EQ(command, c.command) << c.name;
    EXPECT_EQ(deletion_policy(entry.options), 0u) << c.name << " would be deleted";
    EXPECT_TRUE(entry.options & OPT_WAIT) << c.name;
    EXPECT_EQ((entry.options & OPT_HIT_KEY) != 0, c.key) << c.name << ": the key wait";
  }
}

// On Windows only what every Windows has, and what works in a console and
// in a script alike: cmd's type for texts, its dir for the rest, one line
// for each file (dir /b: no lines of the volume and the free space).
TEST(ShippedConfiguration, OnWindowsTypesTextsListsTheRestAndKeepsEverything) {
  Shipped shipped;
  read_shipped(shipped, k_windows_cfg);
  const auto via_cmd = [](const char* command, const std::string& path) {
    return std::vector<std::string>{"cmd", "/c", command, path};
  };
  const auto listed = [](const std::string& path) {
    return std::vector<std::string>{"cmd", "/c", "dir", "/b", path};
  };
  const struct {
    std::string name;
    std::vector<std::string> command;
  } cases[] = {
      {"README.TXT", via_cmd("type", "work\\README.TXT")},
      {"NOTES.DOC", via_cmd("type", "work\\NOTES.DOC")},
      {"READ.ME", via_cmd("type", "work\\READ.ME")},
      {"FIRST.1ST", via_cmd("type", "work\\FIRST.1ST")},
      {"DATA.BIN", listed("work\\DATA.BIN")},
      {"NOEXT", listed("work\\NOEXT")},
      {"GAME.LZH", listed("work\\GAME.LZH")},
  };
  for (const auto& c : cases) {
    FileEntry entry(c.name);
    std::vector<std::string> command;
    testing::RunOverFakes fakes(std::string("work\\"));
    fakes.run.active_rules = shipped.first;
    EXPECT_TRUE(select_command(fakes.run, entry, command)) << c.name;
    EXPECT_EQ(command, c.command) << c.name;
    EXPECT_EQ(deletion_policy(entry.options), 0u) << c.name << " would be deleted";
    EXPECT_TRUE(entry.options & OPT_WAIT) << c.name;
    EXPECT_FALSE(entry.options & OPT_HIT_KEY) << c.name << " would wait for a key in a script";
  }
}

}  // namespace
}  // namespace vexlo
