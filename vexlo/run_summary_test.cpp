#include "vexlo/run_summary.h"

#include <gtest/gtest.h>

namespace vexlo {
namespace {

FileEntry entry(const char* name, bool restored, std::optional<std::int8_t> result,
                std::uint16_t options = DEFAULT_OPTIONS) {
  FileEntry e{name};
  e.restored = restored;
  e.result = result;
  e.options = options;
  return e;
}

TEST(RunSummary, CountsTheFilesAndNamesWhatFailed) {
  const std::uint16_t keep = DEFAULT_OPTIONS & ~OPT_DELETE;
  const FileList files = {
      entry("A.TXT", true, 0),              // handled, deleted
      entry("B.TXT", true, 1),              // failed
      entry("C.DAT", true, 0, keep),        // handled, kept
      entry("D.TXT", false, std::nullopt),  // not restored: not counted
      entry("..", true, std::nullopt),      // names no file
      entry("E.TXT", true, std::nullopt),   // no command
  };
  struct Case {
    const char* what;
    std::size_t deleted;
    std::vector<FailedCommand> failed;
    RunStatus status;
    bool interrupted;
    std::string line;
  } cases[] = {
      {"all well",
       1,
       {},
       0x00,
       false,
       "4 files restored, 2 handled, 3 kept, 1 deleted; nothing failed"},
      {"commands and tools that failed",
       1,
       {{"lv", 1}, {"view", 3}},
       RS_TOOL_FAILED | RS_OPEN_FAILED,
       false,
       "4 files restored, 2 handled, 3 kept, 1 deleted; failed: lv (1 file), view (3 files), "
       "ish or lha, a file that did not open"},
      {"Ctrl-C",
       0,
       {},
       RS_BAD_OPTION | RS_NO_MEMORY,
       true,
       "4 files restored, 2 handled, 4 kept, 0 deleted (Ctrl-C ended the commands); failed: a "
       "bad option field, memory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_summary(files, c.deleted, c.failed, c.status, c.interrupted), c.line) << c.what;
  }
  EXPECT_EQ(run_summary({entry("A.TXT", true, 0)}, 1, {}, 0, false),
            "1 file restored, 1 handled, 0 kept, 1 deleted; nothing failed");
}

TEST(RunSummary, CountsEachProgramOnceInTheOrderItFirstFailed) {
  std::vector<FailedCommand> failed;
  for (const char* program : {"lv", "view", "lv", "lv"}) count_failure(failed, program);
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].program, "lv");
  EXPECT_EQ(failed[0].files, 3u);
  EXPECT_EQ(failed[1].program, "view");
  EXPECT_EQ(failed[1].files, 1u);
}

}  // namespace
}  // namespace vexlo
