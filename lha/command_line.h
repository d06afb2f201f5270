#pragma once
// The command line of lha: `lha [-o] e ARCHIVE [DIR]`, `lha --help`,
// `lha --version`. Pure: the caller says whether a name is a directory.

#include <functional>
#include <string>
#include <vector>

#include "platform/help_forms.h"
#include "platform/place_file.h"

namespace lha {

struct CommandLine {
  enum class Action { extract, help, version, usage_error };
  Action action = Action::usage_error;
  std::string archive;
  std::string directory;  // a plain prefix, "" for the current directory
  // -o: files already there are replaced (asked for by hand; vexlo never
  // passes it).
  platform::ExistingFiles existing = platform::ExistingFiles::keep;
  std::string error;  // for usage_error: what is wrong
};

// `args` without the program name. A DIR that names an existing directory
// (`is_directory`) and does not end in "/" or "\" gets a "/", so that the
// members land inside it; any other DIR stays a plain prefix.
CommandLine parse_command_line(const std::vector<std::string>& args,
                               const std::function<bool(const std::string&)>& is_directory);

// The usage, the exit statuses and where the manual is on the host of `forms`.
std::string usage_text(const platform::HelpForms& forms = platform::host_help_forms());
std::string version_text();

}  // namespace lha
