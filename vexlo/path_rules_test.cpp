// The PATH search with the Windows rules: ";" between directories, "\"
// joining, and only absolute directories searched. Pure, so it runs on
// every host.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "vexlo/run_program.h"

namespace vexlo {
namespace {

platform::PathRules windows_rules() {
  platform::PathRules rules;
  rules.list_separator = ';';
  rules.directory_separator = '\\';
  rules.directory_ends = "\\/";
  rules.drive_paths = true;
  return rules;
}

TEST(WindowsPathSearch, TriesAbsoluteDirectoriesInOrderAndNeverTheCurrentOne) {
  struct Case {
    const char* what;
    const char* path_value;
    std::set<std::string> programs;
    std::vector<std::string> tried;
    platform::StartOutcome outcome;
  };
  const Case cases[] = {
      {"drive directories split at the semicolon, not at the drive colon",
       "C:\\bin;D:\\tools",
       {"D:\\tools\\ish.exe"},
       {"C:\\bin\\ish", "C:\\bin\\ish.com", "C:\\bin\\ish.exe", "D:\\tools\\ish",
        "D:\\tools\\ish.com", "D:\\tools\\ish.exe"},
       platform::StartOutcome::started},
      {"an entry that ends in a separator gets none more",
       "C:\\bin\\;C:/x/",
       {"C:/x/ish.com"},
       {"C:\\bin\\ish", "C:\\bin\\ish.com", "C:\\bin\\ish.exe", "C:/x/ish", "C:/x/ish.com"},
       platform::StartOutcome::started},
      {"empty, relative and drive-relative entries are skipped",
       ";.;bin;C:bin;\\\\server\\share",
       {"\\\\server\\share\\ish.exe"},
       {"\\\\server\\share\\ish", "\\\\server\\share\\ish.com", "\\\\server\\share\\ish.exe"},
       platform::StartOutcome::started},
      {"a list of relative entries tries nothing",
       ".;bin;;",
       {"ish"},
       {},
       platform::StartOutcome::not_found},
  };
  for (const Case& c : cases) {
    std::vector<std::string> tried;
    const StartProbe probe = [&](const std::string& path) {
      tried.push_back(path);
      return c.programs.count(path) ? platform::StartOutcome::started
                                    : platform::StartOutcome::not_found;
    };
    const SearchOutcome found = search_program("ish", c.path_value, probe, windows_rules());
    EXPECT_EQ(tried, c.tried) << c.what;
    EXPECT_EQ(found.outcome, c.outcome) << c.what;
  }
}

}  // namespace
}  // namespace vexlo
