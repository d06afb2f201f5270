#pragma once
// The command line of a program started on Windows.

#include <span>
#include <string>

namespace platform {

// The program's path, then each argument after one blank, as the command
// tail holds them (a program of DOS style splits the line itself), except
// that an argument holding a blank, a tab or a double quote is put in
// double quotes, with quotes and the backslashes before them escaped, so
// that it still arrives whole. So is one holding a character that cmd
// takes for a command separator, a redirection or a delimiter
// (& | < > ^ ( ) , ; =): a carried name such as "A&DEL.TXT" handed to
// "cmd /c type" stays the one file name and never becomes a command.
std::string windows_command_line(const std::string& path, std::span<const std::string> args);

}  // namespace platform
