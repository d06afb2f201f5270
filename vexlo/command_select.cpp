#include "vexlo/command_select.h"

#include <new>
#include <string_view>

#include "names/paths.h"
#include "names/sjis.h"
#include "vexlo/run.h"

namespace vexlo {

namespace {

constexpr std::string_view k_placeholder = "$FILE$";
constexpr std::string_view k_match_all = "???";

bool rule_fits(const CommandRule& rule, std::string_view extension) {
  const std::string pattern = names::lower_cased(rule.pattern);
  return pattern.starts_with(k_match_all) ||
         names::equal_at_most(pattern, extension, k_pattern_length);
}

// The path that "$FILE$" stands for: the name, or the name without its
// extension, joined to the work directory as the host writes it. The name
// without its extension is written converted only when the whole name is,
// so that it stays the file's name on disk less its extension.
std::string file_path(const FileEntry& entry, const std::string& name, std::string_view work_dir,
                      const platform::FileNames& file_names) {
  const std::string_view whole = names::base_name(entry.name);
  const bool converted = file_names.on_disk(whole) != whole;
  const std::string_view base = names::base_name(name);
  return names::join_work_path(converted ? file_names.on_disk(base) : std::string(base), work_dir);
}

// The rule's program and arguments with every text that begins with
// "$FILE$" replaced as a whole by the file's path. False when a path would
// name no file in the work directory (a name like ".lzh" without its
// extension leaves the bare work directory); nothing may run on that.
bool build_command(const CommandRule& rule, const FileEntry& entry, std::string_view work_dir,
                   std::vector<std::string>& command, const platform::FileNames& file_names) {
  const bool with_extension = (entry.options & OPT_WITH_EXT) != 0;
  for (const std::string& text : rule.args) {
    if (!text.starts_with(k_placeholder)) {
      command.push_back(text);
      continue;
    }
    const std::string name = with_extension ? entry.name : names::strip_extension(entry.name);
    if (!names::names_a_file(name)) return false;
    command.push_back(file_path(entry, name, work_dir, file_names));
  }
  return true;
}

}  // namespace

const CommandRule* fitting_rule(const RuleList& rules, std::string_view name) {
  const std::string extension = names::lower_cased(names::extension_of(name));
  for (const CommandRule& rule : rules) {
    if (rule_fits(rule, extension)) return &rule;
  }
  return nullptr;
}

bool select_command(Run& run, FileEntry& entry, std::vector<std::string>& command) {
  command.clear();
  try {
    const CommandRule* rule = fitting_rule(run.active_rules, entry.name);
    if (!rule) return false;
    // The entry takes the rule's options before anything can fail, so the
    // clean-up pass judges it by them even when nothing runs.
    entry.options = rule->options;
    // A name whose base part is empty, "." or ".." names no file of the
    // work directory: nothing is built or run for it.
    if (!names::names_a_file(entry.name)) return false;
    if (!build_command(*rule, entry,
                       run.work_dir ? std::string_view(*run.work_dir) : std::string_view(), command,
                       run.file_names())) {
      command.clear();
      return false;
    }
    return (rule->options & OPT_RUN) != 0;
  } catch (const std::bad_alloc&) {
    // This file's command is given up; the stage goes on with the next
    // file, so this is caught here, not by the stage.
    command.clear();
    set_status_bit(run.status, RS_NO_MEMORY);
    return false;
  }
}

}  // namespace vexlo
