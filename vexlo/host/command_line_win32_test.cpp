// The command line of a started Windows program: the command tail as it
// is, with only arguments that hold a blank, a tab, a quote or a character
// that cmd reads as syntax put in quotes.
#include "vexlo/host/command_line_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(WindowsCommandLine, IsThePathAndTheTailWithOnlyBlankArgumentsQuoted) {
  struct Case {
    const char* what;
    std::string path;
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {"plain arguments as the tail holds them",
       "C:\\bin\\lha.exe",
       {"e", "work\\A.LZH", "work\\"},
       "C:\\bin\\lha.exe e work\\A.LZH work\\"},
      {"a path with a blank",
       "C:\\Program Files\\x.exe",
       {"/m"},
       "\"C:\\Program Files\\x.exe\" /m"},
      {"a name with a blank arrives whole",
       "a.exe",
       {"work\\MY FILE.TXT"},
       "a.exe \"work\\MY FILE.TXT\""},
      {"a tab quotes too", "a.exe", {"x\ty"}, "a.exe \"x\ty\""},
      {"backslashes before the closing quote are doubled",
       "a.exe",
       {"dir with blank\\"},
       "a.exe \"dir with blank\\\\\""},
      {"a quote is escaped", "a.exe", {"say \"hi\""}, "a.exe \"say \\\"hi\\\"\""},
      {"Shift-JIS trail bytes stay as they are",
       "a.exe",
       {"\x95\x5C\x8E\xA6.TXT"},
       "a.exe \x95\x5C\x8E\xA6.TXT"},
      {"a name that cmd would split at \"&\" stays one name",
       "C:\\Windows\\cmd.exe",
       {"/c", "type", "work\\A&DEL.TXT"},
       "C:\\Windows\\cmd.exe /c type \"work\\A&DEL.TXT\""},
      {"and at its delimiters",
       "cmd.exe",
       {"/c", "type", "work\\A,B;C=D.TXT"},
       "cmd.exe /c type \"work\\A,B;C=D.TXT\""},
      {"redirections, escapes and groups",
       "cmd.exe",
       {"a^b", "(x)", "p|q", "<in>"},
       "cmd.exe \"a^b\" \"(x)\" \"p|q\" \"<in>\""},
  };
  for (const Case& c : cases) EXPECT_EQ(windows_command_line(c.path, c.args), c.line) << c.what;
}

}  // namespace
}  // namespace platform
