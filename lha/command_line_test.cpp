#include "lha/command_line.h"

#include <gtest/gtest.h>

namespace lha {
namespace {

using Action = CommandLine::Action;

TEST(LhaCommandLine, ActionsArchiveAndDirectory) {
  // "work" and "dir\" name directories here; "work/x-" and "file" do not.
  const auto is_directory = [](const std::string& p) { return p == "work" || p == "dir\\"; };
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string directory;
  } cases[] = {
      {{"e", "a.lzh"}, Action::extract, ""},
      {{"e", "a.lzh", "work"}, Action::extract, "work/"},
      {{"e", "a.lzh", "work/"}, Action::extract, "work/"},
      {{"e", "a.lzh", "dir\\"}, Action::extract, "dir\\"},
      {{"e", "a.lzh", "work/x-"}, Action::extract, "work/x-"},
      {{"e", "a.lzh", "file"}, Action::extract, "file"},
      {{"e", "a.lzh", ""}, Action::extract, ""},
      {{"--help"}, Action::help, ""},
      {{"--version"}, Action::version, ""},
      {{}, Action::usage_error, ""},
      {{"e"}, Action::usage_error, ""},
      {{"e", "a.lzh", "d/", "more"}, Action::usage_error, ""},
      {{"x", "a.lzh"}, Action::usage_error, ""},
      {{"-x"}, Action::usage_error, ""},
      {{"--help", "e"}, Action::usage_error, ""},
      {{"e", "--help"}, Action::extract, ""},  // an archive named so
  };
  for (const auto& c : cases) {
    const CommandLine got = parse_command_line(c.args, is_directory);
    EXPECT_EQ(got.action, c.action) << ::testing::PrintToString(c.args);
    EXPECT_EQ(got.directory, c.directory) << ::testing::PrintToString(c.args);
    EXPECT_EQ(got.error.empty(), c.action != Action::usage_error)
        << ::testing::PrintToString(c.args);
  }
  EXPECT_EQ(parse_command_line({"-q"}, is_directory).error, "unknown option \"-q\"");
}

}  // namespace
}  // namespace lha
