#pragma once
// What `qorvet --help` and `qorvet --version` print (plain ASCII).

#include <optional>
#include <span>
#include <string_view>

namespace qorvet {

// The text for a command line whose only argument is "--help" (usage and
// exit statuses) or "--version"; none for every other command line (a file
// named "--help" is reachable as "./--help").
std::optional<std::string_view> info_text(std::span<const char* const> args);

}  // namespace qorvet
