#include "ish/command_line.h"

#include <gtest/gtest.h>

namespace ish {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, TheFormVexloUses) {
  const struct {
    std::vector<std::string> args;
    std::string prefix;
  } cases[] = {
      {{"LOG.TXT", "/m", "C:/WORK/", "/?", "C:/WORK/", "/*", "C:/WORK/"}, "C:/WORK/"},
      {{"LOG.TXT", "/m", "/tmp/work/", "/?", "/tmp/work/", "/*", "/tmp/work/"}, "/tmp/work/"},
      {{"LOG.TXT", "/m"}, ""},
      {{"LOG.TXT", "/m", ""}, ""},
      {{"LOG.TXT"}, ""},
      {{"LOG.TXT", "/m", "work", "/?", "other/"}, "work"},
      {{"-", "/m", "w/"}, "w/"},
  };
  for (const auto& c : cases) {
    const CommandLine command = parse_command_line(c.args);
    ASSERT_EQ(command.action, Action::decode) << c.args[0] << " " << command.error;
    EXPECT_EQ(command.decode.logs, std::vector<std::string>{c.args[0]});
    EXPECT_EQ(command.decode.prefix, c.prefix) << c.args.size();
    EXPECT_EQ(command.decode.line_end, "\r\n");
  }
}

TEST(CommandLine, DirectoryForm) {
  CommandLine c = parse_command_line({"-d", "out", "a.log", "b.log"});
  ASSERT_EQ(c.action, Action::decode);
  EXPECT_EQ(c.decode.prefix, "out/");
  EXPECT_EQ(c.decode.logs, (std::vector<std::string>{"a.log", "b.log"}));
  EXPECT_EQ(c.decode.line_end, "\n");
  EXPECT_EQ(parse_command_line({"-d", "out/", "a"}).decode.prefix, "out/");
  EXPECT_EQ(parse_command_line({"-d", "", "a"}).decode.prefix, "");
}

TEST(CommandLine, EncodeForms) {
  CommandLine c = parse_command_line({"-e", "sjis", "a", "b"});
  ASSERT_EQ(c.action, Action::encode);
  EXPECT_EQ(c.encode.mode, Mode::sjis);
  EXPECT_EQ(c.encode.files, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(c.encode.volume_lines);
  c = parse_command_line({"-e", "nonkana", "-v", "1000", "big.lzh"});
  ASSERT_EQ(c.action, Action::encode);
  EXPECT_EQ(c.encode.mode, Mode::nonkana);
  EXPECT_EQ(c.encode.volume_lines, 1000u);
}

TEST(CommandLine, WhatIsRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-q"},
      {"-d", "dir"},
      {"-e", "base64", "f"},
      {"-e", "jis7"},
      {"-e", "jis7", "-v"},
      {"-e", "jis7", "-v", "12x", "f"},
      {"-e", "jis7", "-v", "-1", "f"},
      {"-e", "jis7", "-v", "0", "f"},
      {"-e", "jis7", "-v", "10", "f", "g"},
      {"LOG", "dir/"},
  };
  for (const auto& args : cases) {
    const CommandLine c = parse_command_line(args);
    EXPECT_EQ(c.action, Action::invalid) << (args.empty() ? "(none)" : args.back());
    EXPECT_FALSE(c.error.empty());
  }
  EXPECT_EQ(parse_command_line({"--help"}).action, Action::help);
  EXPECT_EQ(parse_command_line({"-h"}).action, Action::help);
}

}  // namespace
}  // namespace ish
