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

// -o first asks for replacing; anywhere else it is what it always was.
TEST(LhaCommandLine, ReplacingIsAskedForFirst) {
  const auto no_directory = [](const std::string&) { return false; };
  struct Case {
    std::vector<std::string> args;
    Action action;
    platform::ExistingFiles existing;
    std::string archive;
  } cases[] = {
      {{"-o", "e", "a.lzh", "w/"}, Action::extract, platform::ExistingFiles::replace, "a.lzh"},
      {{"e", "a.lzh", "w/"}, Action::extract, platform::ExistingFiles::keep, "a.lzh"},
      {{"e", "-o", "w/"},
       Action::extract,
       platform::ExistingFiles::keep,
       "-o"},  // an archive named so
      {{"-o"}, Action::usage_error, platform::ExistingFiles::replace, ""},
      {{"-o", "--help"}, Action::usage_error, platform::ExistingFiles::replace, ""},
  };
  for (const auto& c : cases) {
    const CommandLine got = parse_command_line(c.args, no_directory);
    EXPECT_EQ(got.action, c.action) << ::testing::PrintToString(c.args);
    EXPECT_EQ(got.archive, c.archive) << ::testing::PrintToString(c.args);
    if (got.action == Action::extract) {
      EXPECT_EQ(got.existing, c.existing) << ::testing::PrintToString(c.args);
    }
  }
}

}  // namespace
}  // namespace lha
