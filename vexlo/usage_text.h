#pragma once
// What `vexlo --help` and `vexlo --version` print: plain ASCII for a user
// of this host, apart from the console texts of a run.

#include <optional>
#include <span>
#include <string>

#include "platform/help_forms.h"

namespace vexlo {

// The text for a command line whose only argument is "--help" or "-h"
// (usage, where the configuration is read from, the exit statuses) or
// "--version"; none for every other command line, which is a run (a log
// named "--help" is reachable as "./--help"). `configuration_places` lists
// where this program looks for its configuration, a line each. The text
// shows the forms of this host, or of `forms`.
std::optional<std::string> info_text(
    std::span<const std::string> args, const std::string& configuration_places,
    const platform::HelpForms& forms = platform::host_help_forms());

}  // namespace vexlo
