#include "ish/command_line.h"

#include <gtest/gtest.h>

namespace ish {
namespace {

using Action = CommandLine::Action;
using Args = std::vector<std::string>;

std::string shown(const Args& args) {
  std::string text;
  for (const auto& arg : args) text += "[" + arg + "]";
  return text.empty() ? "(none)" : text;
}

TEST(CommandLine, TheFormVexloUses) {
  const struct {
    Args args;
    std::string log;
    std::string prefix;
  } cases[] = {
      {{"LOG.TXT", "/m", "C:/WORK/", "/?", "C:/WORK/", "/*", "C:/WORK/"}, "LOG.TXT", "C:/WORK/"},
      {{"LOG.TXT", "/m", "/tmp/work/", "/?", "/tmp/work/", "/*", "/tmp/work/"},
       "LOG.TXT",
       "/tmp/work/"},
      {{"LOG.TXT", "/m"}, "LOG.TXT", ""},
      {{"LOG.TXT", "/m", ""}, "LOG.TXT", ""},
      {{"LOG.TXT"}, "LOG.TXT", ""},
      {{"LOG.TXT", "/m", "work", "/?", "other/"}, "LOG.TXT", "work"},
      {{"-", "/m", "w/"}, "-", "w/"},
      // An option second: the first argument is the log, whatever it looks like.
      {{"-log.txt", "/m", "w/", "/?", "w/", "/*", "w/"}, "-log.txt", "w/"},
      {{"-d", "/m", "w/", "/?", "w/", "/*", "w/"}, "-d", "w/"},
      {{"-e", "/m", "w/"}, "-e", "w/"},
      {{"--help", "/m", "w/"}, "--help", "w/"},
      {{"--", "-log.txt", "/m", "w/"}, "-log.txt", "w/"},
      {{"--", "-log.txt"}, "-log.txt", ""},
  };
  for (const auto& c : cases) {
    const CommandLine command = parse_command_line(c.args);
    ASSERT_EQ(command.action, Action::decode) << shown(c.args) << " " << command.error;
    EXPECT_EQ(command.decode.logs, Args{c.log}) << shown(c.args);
    EXPECT_EQ(command.decode.prefix, c.prefix) << shown(c.args);
    EXPECT_TRUE(command.decode.prefix_may_be_directory) << shown(c.args);
    EXPECT_EQ(command.decode.line_end, "\r\n");
  }
}

TEST(CommandLine, DirectoryForm) {
  const struct {
    Args args;
    std::string prefix;
    Args logs;
  } cases[] = {
      {{"-d", "out", "a.log", "b.log"}, "out/", {"a.log", "b.log"}},
      {{"-d", "out/", "a"}, "out/", {"a"}},
      {{"-d", "", "a"}, "", {"a"}},
      {{"-d", "out", "-", "a"}, "out/", {"-", "a"}},
      {{"-d", "out", "--", "-log.txt"}, "out/", {"-log.txt"}},
      {{"-d", "--", "-out", "-log.txt"}, "-out/", {"-log.txt"}},
      {{"-d", "--", "out", "--"}, "out/", {"--"}},  // after "--" every name is a name
      {{"-d", "out", "--", "--", "a"}, "out/", {"--", "a"}},
  };
  for (const auto& c : cases) {
    const CommandLine command = parse_command_line(c.args);
    ASSERT_EQ(command.action, Action::decode) << shown(c.args) << " " << command.error;
    EXPECT_EQ(command.decode.prefix, c.prefix) << shown(c.args);
    EXPECT_EQ(command.decode.logs, c.logs) << shown(c.args);
    EXPECT_EQ(command.decode.line_end, "\n");
    // The argument of -d is a directory whether it exists or not.
    EXPECT_FALSE(command.decode.prefix_may_be_directory) << shown(c.args);
  }
}

// -o before a form asks for files already there to be replaced; a "-o"
// that is the log of vexlo's form stays the log.
TEST(CommandLine, ReplacingIsAskedForFirst) {
  const struct {
    Args args;
    Action action;
    platform::ExistingFiles existing;
    Args logs;
  } cases[] = {
      {{"-o", "LOG", "/m", "w/"}, Action::decode, platform::ExistingFiles::replace, {"LOG"}},
      {{"-o", "-d", "out", "a.log"}, Action::decode, platform::ExistingFiles::replace, {"a.log"}},
      {{"-o", "a.log"}, Action::decode, platform::ExistingFiles::replace, {"a.log"}},
      {{"-o", "/m", "w/"}, Action::decode, platform::ExistingFiles::keep, {"-o"}},
      {{"-d", "out", "-o"}, Action::decode, platform::ExistingFiles::keep, {"-o"}},
      {{"LOG", "/m", "w/"}, Action::decode, platform::ExistingFiles::keep, {"LOG"}},
      {{"-o", "-e", "jis7", "-v", "9", "f"}, Action::encode, platform::ExistingFiles::replace, {}},
      {{"-o"}, Action::invalid, platform::ExistingFiles::keep, {}},
      {{"-o", "--help"}, Action::invalid, platform::ExistingFiles::keep, {}},
  };
  for (const auto& c : cases) {
    const CommandLine command = parse_command_line(c.args);
    ASSERT_EQ(command.action, c.action) << shown(c.args) << " " << command.error;
    if (c.action == Action::decode) {
      EXPECT_EQ(command.decode.existing, c.existing) << shown(c.args);
      EXPECT_EQ(command.decode.logs, c.logs) << shown(c.args);
    }
    if (c.action == Action::encode) {
      EXPECT_EQ(command.encode.existing, c.existing) << shown(c.args);
    }
  }
}

TEST(CommandLine, EncodeForms) {
  const struct {
    Args args;
    Mode mode;
    Args files;
    std::optional<std::uint64_t> volume_lines;
  } cases[] = {
      {{"-e", "sjis", "a", "b"}, Mode::sjis, {"a", "b"}, {}},
      {{"-e", "shift_jis", "a"}, Mode::sjis, {"a"}, {}},
      {{"-e", "nonkana", "-v", "1000", "big.lzh"}, Mode::nonkana, {"big.lzh"}, 1000},
      {{"-e", "non-kana", "a"}, Mode::nonkana, {"a"}, {}},
      {{"-e", "jis7", "a"}, Mode::jis7, {"a"}, {}},
      {{"-e", "jis8", "a"}, Mode::jis8, {"a"}, {}},
      {{"-e", "jis7", "--", "-v"}, Mode::jis7, {"-v"}, {}},
      {{"-e", "jis7", "--", "-a", "--"}, Mode::jis7, {"-a", "--"}, {}},
      {{"-e", "jis8", "-v", "10", "--", "-big"}, Mode::jis8, {"-big"}, 10},
  };
  for (const auto& c : cases) {
    const CommandLine command = parse_command_line(c.args);
    ASSERT_EQ(command.action, Action::encode) << shown(c.args) << " " << command.error;
    EXPECT_EQ(command.encode.mode, c.mode) << shown(c.args);
    EXPECT_EQ(command.encode.files, c.files) << shown(c.args);
    EXPECT_EQ(command.encode.volume_lines, c.volume_lines) << shown(c.args);
  }
}

TEST(CommandLine, HelpAndVersionOnlyAlone) {
  EXPECT_EQ(parse_command_line({"--help"}).action, Action::help);
  EXPECT_EQ(parse_command_line({"-h"}).action, Action::help);
  EXPECT_EQ(parse_command_line({"--version"}).action, Action::version);
  EXPECT_EQ(parse_command_line({"--help", "x"}).action, Action::invalid);
  EXPECT_EQ(parse_command_line({"--version", "x"}).action, Action::invalid);
  // A log really named so is still reachable.
  EXPECT_EQ(parse_command_line({"./--help"}).decode.logs, Args{"./--help"});
  EXPECT_EQ(parse_command_line({"--", "--version"}).decode.logs, Args{"--version"});
}

TEST(CommandLine, WhatIsRefused) {
  const std::vector<Args> cases = {
      {},
      {"-q"},
      {"-log.txt"},  // no option second: an option
      {"-log.txt", "w/"},
      {"--"},
      {"-d", "dir"},
      {"-d", "dir", "--"},
      {"-d", "--", "dir"},
      {"-d", "--"},
      {"-e", "base64", "f"},
      {"-e", "SJIS", "f"},
      {"-e", "jis7"},
      {"-e", "jis7", "--"},
      {"-e", "jis7", "-v"},
      {"-e", "jis7", "-v", "12x", "f"},
      {"-e", "jis7", "-v", "-1", "f"},
      {"-e", "jis7", "-v", "0", "f"},
      {"-e", "jis7", "-v", "10", "f", "g"},
      {"-e", "jis7", "-v", "10", "--", "f", "g"},
      {"LOG", "dir/"},
  };
  for (const auto& args : cases) {
    const CommandLine c = parse_command_line(args);
    EXPECT_EQ(c.action, Action::invalid) << shown(args);
    EXPECT_FALSE(c.error.empty()) << shown(args);
  }
}

TEST(CommandLine, UsageNamesEveryFormAndExitStatus) {
  const std::string help = help_text();
  for (const char* part : {"ish LOG [/m [DIR]", "ish -d DIR [--] LOG...",
                           "ish -e MODE [--] FILE...", "ish -e MODE -v LINES [--] FILE",
                           "shift_jis", "non-kana", "Exit status:", "  0  ", "  1  ", "  2  "}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(version_text().rfind("ish ", 0), 0u);
}

// Each host's text writes its own separator and how its programs are ended.
TEST(CommandLine, UsageShowsTheFormsOfTheHost) {
  const std::string posix = help_text(platform::k_posix_help_forms);
  const std::string windows = help_text(platform::k_windows_help_forms);
  EXPECT_NE(posix.find("(\"w/x-\" writes w/x-NAME)"), std::string::npos) << posix;
  EXPECT_NE(windows.find("(\"w\\x-\" writes w\\x-NAME)"), std::string::npos) << windows;
  EXPECT_NE(posix.find("killed by SIGTERM, SIGINT or SIGHUP:"), std::string::npos) << posix;
  EXPECT_NE(windows.find("ended by Ctrl-C, Ctrl-Break or closing the console:"), std::string::npos)
      << windows;
  EXPECT_EQ(windows.find("SIG"), std::string::npos) << windows;
}

}  // namespace
}  // namespace ish
