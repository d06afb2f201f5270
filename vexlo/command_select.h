#pragma once
// Choosing the command for a file: the first rule whose pattern fits the
// file's extension, its option word copied into the entry, and the command
// vector with every "$FILE$" replaced by the file's path.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_names.h"
#include "vexlo/configuration.h"
#include "vexlo/file_entry.h"
#include "vexlo/run_status.h"

namespace vexlo {

// The first rule of `rules` whose pattern fits the extension of `name`,
// or null. May throw std::bad_alloc.
const CommandRule* fitting_rule(const RuleList& rules, std::string_view name);

// Answers whether the command is to be run: only when a rule matched, the
// vector could be built, the rule has OPT_RUN set and the entry's name names
// a file. Memory running out sets RS_NO_MEMORY and empties `command`.
// "$FILE$" becomes the path with the file's name as `file_names` writes it.
bool select_command(const RuleList& rules, FileEntry& entry,
                    const std::optional<std::string>& work_dir, std::vector<std::string>& command,
                    RunStatus& status,
                    const platform::FileNames& file_names = platform::FileNames());

}  // namespace vexlo
