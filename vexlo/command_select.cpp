#include "vexlo/command_select.h"

#include <new>
#include <string_view>

#include "names/paths.h"
#include "names/sjis.h"

namespace vexlo {

namespace {

constexpr std::string_view k_placeholder = "$FILE$";
constexpr std::string_view k_match_all = "???";

bool rule_fits(const CommandRule& rule, std::string_view extension) {
  const std::string pattern = names::lower_cased(rule.pattern);
  return pattern.starts_with(k_match_all) ||
         names::equal_at_most(pattern, extension, k_pattern_length);
}

// The rule's program and arguments with every text that begins with
// "$FILE$" replaced as a whole by the file's path. False when a path would
// name no file in the work directory (a name like ".lzh" without its
// extension leaves the bare work directory); nothing may run on that.
bool build_command(const CommandRule& rule, const FileEntry& entry, std::string_view work_dir,
                   std::vector<std::string>& command) {
  const bool with_extension = (entry.options & OPT_WITH_EXT) != 0;
  for (const std::string& text : rule.args) {
    if (!text.starts_with(k_placeholder)) {
      command.push_back(text);
      continue;
    }
    const std::string name = with_extension ? entry.name : names::strip_extension(entry.name);
    if (!names::names_a_file(name)) return false;
    command.push_back(names::join_work_path(name, work_dir));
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

bool select_command(const RuleList& rules, FileEntry& entry,
                    const std::optional<std::string>& work_dir, std::vector<std::string>& command,
                    RunStatus& status) {
  command.clear();
  try {
    const CommandRule* rule = fitting_rule(rules, entry.name);
    if (!rule) return false;
    // The entry takes the rule's options before anything can fail, so the
    // clean-up pass judges it by them even when nothing runs.
    entry.options = rule->options;
    // A name whose base part is empty, "." or ".." names no file of the
    // work directory: nothing is built or run for it.
    if (!names::names_a_file(entry.name)) return false;
    if (!build_command(*rule, entry, work_dir ? std::string_view(*work_dir) : std::string_view(),
                       command)) {
      command.clear();
      return false;
    }
    return (rule->options & OPT_RUN) != 0;
  } catch (const std::bad_alloc&) {
    command.clear();
    set_status_bit(status, RS_NO_MEMORY);
    return false;
  }
}

}  // namespace vexlo
