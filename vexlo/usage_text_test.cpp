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
    const std::optional<std::string> text =
        info_text(help, "  1. first\n  2. second\n", platform::k_posix_help_forms);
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

// Each host's text shows the forms its users type and meet, and no other.
TEST(InfoText, ShowsTheFormsOfTheHost) {
  const std::vector<std::string> help = {"vexlo", "--help"};
  const struct {
    const char* host;
    platform::HelpForms forms;
    std::vector<std::string> shown;
    std::vector<std::string> not_shown;
  } cases[] = {
      {"posix",
       platform::k_posix_help_forms,
       {"[WORKDIR/]", "without its \"/\" gets one", "as ./--help.", "(SIGINT)",
        "See the manual page vexlo(1).\n", "the shell's $?", "0x18 (24)"},
       {"WORKDIR\\", ".\\--help", "README", "Ctrl-Break", "{", "ERRORLEVEL"}},
      {"windows",
       platform::k_windows_help_forms,
       {"[WORKDIR\\]", "without its \"\\\" gets one", "as .\\--help.", "(Ctrl-C or Ctrl-Break)",
        "See README.TXT beside vexlo.exe.\n", "%ERRORLEVEL%", "0x18 (24)"},
       {"WORKDIR/", "./--help", "vexlo(1)", "SIGINT", "{", "$?"}},
  };
  for (const auto& c : cases) {
    const std::string text = info_text(help, "C:\\vexlo\\vexlo.cfg", c.forms).value_or("");
    for (const std::string& part : c.shown) {
      EXPECT_NE(text.find(part), std::string::npos) << c.host << ": " << part << "\n" << text;
    }
    for (const std::string& part : c.not_shown) {
      EXPECT_EQ(text.find(part), std::string::npos) << c.host << ": " << part << "\n" << text;
    }
  }
}

}  // namespace
}  // namespace vexlo
