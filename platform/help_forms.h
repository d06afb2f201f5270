#pragma once
// How the programs' --help texts write what a user of this host types and
// meets: the separator between a directory and a name (a work directory,
// the way to a file named like an option), what interrupts a program from
// the keyboard, and where the manual is. The texts themselves are the same
// on every host.

#include <string>
#include <string_view>

namespace platform {

struct HelpForms {
  char separator = '/';
  // The keyboard interrupt as the user knows it, and what ends a program
  // by force.
  std::string_view interrupt = "SIGINT";
  std::string_view ending = "killed by SIGTERM, SIGINT or SIGHUP";
  // The manual is in manual pages, or in README.TXT beside the programs.
  bool manual_pages = true;
  // Where a user reads a program's exit status.
  std::string_view status = "the shell's $?";
};

inline constexpr HelpForms k_posix_help_forms{};
inline constexpr HelpForms k_windows_help_forms{
    '\\', "Ctrl-C or Ctrl-Break", "ended by Ctrl-C, Ctrl-Break or closing the console", false,
    "%ERRORLEVEL%"};

// The forms of the host the program runs on.
HelpForms host_help_forms();

// `text` with its marks replaced by `forms`: "{/}" by the separator,
// "{interrupt}", "{ending}" and "{status}" by their texts.
std::string with_forms(std::string_view text, const HelpForms& forms);

// Where the manual of `program` is, as the last line of its --help text.
std::string manual_line(std::string_view program, const HelpForms& forms);

}  // namespace platform
