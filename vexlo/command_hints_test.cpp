// The advice for a command of the command interpreter named as a program:
// only for its own commands and its command files, only where the host has
// such an interpreter.
#include "vexlo/command_hints.h"

#include <gtest/gtest.h>

#include <string>

namespace vexlo {
namespace {

TEST(CommandHints, OwnCommandsOfCmdAreToldToRunThroughIt) {
  const struct {
    std::string name;
    std::string advice;  // empty: none
  } cases[] = {
      {"type",
       "\"type\" is a command of cmd, not a program: write \"cmd /c type ...\" in the "
       "configuration"},
      {"DIR",
       "\"DIR\" is a command of cmd, not a program: write \"cmd /c dir ...\" in the "
       "configuration"},
      {"copy",
       "\"copy\" is a command of cmd, not a program: write \"cmd /c copy ...\" in the "
       "configuration"},
      {"more", ""},  // more.com is a program
      {"notepad", ""},
      {"type.exe", ""},  // a program's name, with its extension
      {"C:\\bin\\type", ""},
      {"bin/del", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(own_command_advice(c.name, k_windows_interpreter).value_or(""), c.advice) << c.name;
    EXPECT_FALSE(own_command_advice(c.name, k_no_interpreter).has_value()) << c.name;
  }
}

TEST(CommandHints, CommandFilesAreToldToRunThroughCmdByTheirPath) {
  const struct {
    std::string path;
    std::string advice;  // empty: none
  } cases[] = {
      {"C:\\tools\\show.bat",
       "write \"cmd /c C:\\tools\\show.bat ...\" in the configuration to run it"},
      {"view.CMD", "write \"cmd /c view.CMD ...\" in the configuration to run it"},
      {"C:\\tools\\show.exe", ""},
      {"C:\\a.bat\\show", ""},  // the directory's extension is not the file's
      {"show", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(script_advice(c.path, k_windows_interpreter).value_or(""), c.advice) << c.path;
    EXPECT_FALSE(script_advice(c.path, k_no_interpreter).has_value()) << c.path;
  }
}

}  // namespace
}  // namespace vexlo
