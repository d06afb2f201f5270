#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/arguments.h"

namespace platform {
namespace {

// On POSIX the arguments are the bytes the system handed over: no
// conversion, no splitting, nothing dropped.
TEST(ProgramArguments, AreArgvUnchanged) {
  // "ログ.txt" in Shift-JIS, whose second character ends in a backslash
  // byte ("表"), an empty argument, blanks and quotes.
  std::string program = "/usr/bin/vexlo";
  std::string log = "\x83\x8d\x83\x4f.txt";
  std::string work = "\x95\x5c\\";
  std::string empty;
  std::string blanks = " a \"b\" ";
  std::vector<char*> argv = {program.data(), log.data(),    work.data(),
                             empty.data(),   blanks.data(), nullptr};
  const std::vector<std::string> args = program_arguments(5, argv.data());
  EXPECT_EQ(args, (std::vector<std::string>{program, log, work, empty, blanks}));
}

TEST(ProgramArguments, NoneWithoutArgv) {
  EXPECT_TRUE(program_arguments(0, nullptr).empty());
  char* none[] = {nullptr};
  EXPECT_TRUE(program_arguments(0, none).empty());
}

TEST(EnvironmentValue, SetEmptyAndUnset) {
  const char* name = "VEXLO_ARGUMENTS_TEST_VALUE";
  ASSERT_EQ(::setenv(name, "/bin:\x83\x8d\x83\x4f", 1), 0);
  EXPECT_EQ(environment_value(name), std::optional<std::string>("/bin:\x83\x8d\x83\x4f"));
  ASSERT_EQ(::setenv(name, "", 1), 0);
  EXPECT_EQ(environment_value(name), std::optional<std::string>(""));
  ASSERT_EQ(::unsetenv(name), 0);
  EXPECT_EQ(environment_value(name), std::nullopt);
}

}  // namespace
}  // namespace platform
