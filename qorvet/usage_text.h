#pragma once
// What `qorvet --help` and `qorvet --version` print (plain ASCII).

#include <optional>
#include <span>
#include <string>

#include "platform/help_forms.h"

namespace qorvet {

// The text for a command line whose only argument is "--help" (usage and
// exit statuses) or "--version"; none for every other command line (a file
// named "--help" is reachable as "./--help"), in the forms of this host or
// of `forms`.
std::optional<std::string> info_text(
    std::span<const char* const> args,
    const platform::HelpForms& forms = platform::host_help_forms());

}  // namespace qorvet
