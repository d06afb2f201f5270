#pragma once
// The program's command-line arguments and environment values as the run
// keeps its text: Shift-JIS bytes, whatever the system's own code page.

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The arguments the program was started with, entry 0 first. On POSIX
// they are argv itself; on Windows they come from the wide command line
// as Shift-JIS bytes, so a Japanese name works on any Windows.
std::vector<std::string> program_arguments(int argc, char** argv);

// The value of the environment variable `name` in the same bytes; none
// when it is not set.
std::optional<std::string> environment_value(const char* name);

}  // namespace platform
