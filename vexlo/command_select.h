#pragma once
// Choosing the command for a file: the first rule whose pattern fits the
// file's extension, its option word copied into the entry, and the command
// vector with every "$FILE$" replaced by the file's path.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexlo/configuration.h"
#include "vexlo/file_entry.h"

namespace vexlo {

struct Run;

// The first rule of `rules` whose pattern fits the extension of `name`,
// or null. May throw std::bad_alloc.
const CommandRule* fitting_rule(const RuleList& rules, std::string_view name);

// Answers whether the command is to be run, by the run's active rules:
// only when a rule matched, the vector could be built, the rule has
// OPT_RUN set and the entry's name names a file. Memory running out sets
// RS_NO_MEMORY and empties `command` (and the run goes on with the next
// file). "$FILE$" becomes the path in the run's work directory with the
// file's name as the run's host writes it.
bool select_command(Run& run, FileEntry& entry, std::vector<std::string>& command);

}  // namespace vexlo
