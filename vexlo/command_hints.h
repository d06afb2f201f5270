#pragma once
// What a user who names a command of the host's command interpreter in the
// configuration is told to write instead. vexlo starts programs directly,
// never through the interpreter, so on Windows "type" (a command of cmd,
// not a program) is not found and a command file (.bat, .cmd) is refused;
// "cmd /c type $FILE$" runs the one, "cmd /c C:\tools\x.bat $FILE$" the
// other. POSIX has no such advice: its shells' own commands have programs
// of the same names, and scripts start as programs.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexlo {

struct CommandInterpreter {
  std::string_view name;                                // "cmd"; empty: no advice
  std::span<const std::string_view> own_commands;       // lower case
  std::span<const std::string_view> script_extensions;  // lower case, with the "."
};

// cmd's commands that are no programs, and the files that only cmd runs.
extern const CommandInterpreter k_windows_interpreter;
inline constexpr CommandInterpreter k_no_interpreter{};

// The interpreter of this host.
CommandInterpreter host_command_interpreter();

// How a user of this host gives vexlo several logs as one, for a file
// whose volumes came in different logs: "cat a.log b.log | vexlo - w/",
// on Windows "copy /b a.log+b.log all.log, then vexlo all.log w\".
std::string_view joined_logs_advice();

// For a program `name` that was not found: when it is a bare name (no
// directory part, no extension) of one of the interpreter's own commands,
// in any case, the advice to run it through the interpreter; else none.
std::optional<std::string> own_command_advice(std::string_view name,
                                              const CommandInterpreter& interpreter);

// For the file `path` that failed to start: when it is a command file of
// the interpreter, the advice to run it through the interpreter by that
// path; else none.
std::optional<std::string> script_advice(std::string_view path,
                                         const CommandInterpreter& interpreter);

}  // namespace vexlo
