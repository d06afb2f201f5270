#include "vexlo/usage_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexlo {
namespace {

// Only "--help" or "--version" alone asks for a text; every other command
// line is a run, so a log of that name stays reachable.
TEST(InfoText, OnlyTheOptionAloneAsksForAText) {
  const std::vector<std::vector<std::string>> runs = {
      {"vexlo"},
      {"vexlo", "./--help"},
      {"vexlo", "--help", "work/"},
      {"vexlo", "--HELP"},
      {"vexlo", "-h", "work/"},
      {"vexlo", "--version", "x"},
      {"vexlo", "--helpx"},
      {"vexlo", "log.txt"},
  };
  for (const auto& args : runs) {
    EXPECT_FALSE(info_text(args, "/opt/vexlo.cfg").has_value()) << args.back();
  }
  for (const char* option : {"--help", "-h"}) {
    const std::vector<std::string> help = {"vexlo", option};
    const std::optional<std::string> text = info_text(help, "  1. first\n  2. second\n");
    ASSERT_TRUE(text.has_value()) << option;
    EXPECT_EQ(text->rfind("usage: vexlo LOGFILE [WORKDIR/]\n", 0), 0u);
    EXPECT_NE(text->find(":\n  1. first\n  2. second\n\nExit status"), std::string::npos) << *text;
    for (const char* status : {"0x09", "0x0A", "0x10", "0x20", "0x40", "0x80", "vexlo(1)"}) {
      EXPECT_NE(text->find(status), std::string::npos) << status;
    }
  }
  const std::vector<std::string> version = {"vexlo", "--version"};
  EXPECT_EQ(info_text(version, "x").value_or("").rfind("vexlo 1.", 0), 0u);
}

}  // namespace
}  // namespace vexlo
