#include "vexlo/host/command_line_win32.h"

#include <string_view>

namespace platform {

namespace {

// Characters that make an argument go in quotes: those that would split
// it for a program, and those that cmd would read as syntax.
constexpr std::string_view k_quoted = " \t\"&|<>^(),;=";

// One argument on the command line: as it is, or, holding one of
// k_quoted, in double quotes with the quotes and the backslashes before
// them escaped, so that it arrives whole.
void append_argument(std::string& line, std::string_view arg) {
  if (arg.find_first_of(k_quoted) == std::string_view::npos) {
    line.append(arg);
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

}  // namespace

std::string windows_command_line(const std::string& path, std::span<const std::string> args) {
  std::string line;
  append_argument(line, path);
  for (const std::string& arg : args) {
    line += ' ';
    append_argument(line, arg);
  }
  return line;
}

}  // namespace platform
