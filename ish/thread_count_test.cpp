#include "ish/thread_count.h"

#include <gtest/gtest.h>

namespace ish {
namespace {

TEST(ThreadCount, AllowedProcessorsUnlessAskedForFewer) {
  struct Case {
    unsigned allowed;
    std::optional<std::string_view> setting;
    unsigned expected;
  } const cases[] = {
      {6, std::nullopt, 6}, {6, "2", 2}, {6, "6", 6},  {6, "64", 6},
      {6, "0", 6},          {6, "", 6},  {6, "2x", 6}, {6, "-1", 6},
      {0, std::nullopt, 1}, {1, "1", 1}, {4, " 3", 4}, {4, "99999999999", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thread_count_for(c.allowed, c.setting), c.expected)
        << c.allowed << " '" << c.setting.value_or("(unset)") << "'";
  }
}

}  // namespace
}  // namespace ish
