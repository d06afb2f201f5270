#include "vexlo/commands.h"

#include <cstdint>
#include <string>
#include <vector>

#include "names/sjis.h"
#include "vexlo/command_select.h"
#include "vexlo/host/console.h"
#include "vexlo/messages.h"
#include "vexlo/run.h"
#include "vexlo/run_program.h"

namespace vexlo {

namespace {

constexpr unsigned char k_ctrl_c = 3;

void hit_any_key(platform::Console& console) {
  console.write(msg::k_hit_any_key);
  console.write(msg::k_crlf);
  console.flush();
  console.wait_key();  // Ctrl-C here is an ordinary key
}

// After a successful command: the file's pause, or the key wait. A key
// wait whose prompt would go to a file or a pipe while the keys come from
// the terminal is left out: nobody would see what is awaited, and the file
// or pipe gets the same bytes as from a configuration without key waits.
void after_success(Run& run, const FileEntry& entry) {
  run.status = static_cast<RunStatus>(run.status & ~RS_NO_SUCCESS);
  if (entry.wait != 0) {
    if (entry.options & OPT_PAUSE) run.pause.timed_pause(entry.wait);
  } else if ((entry.options & OPT_HIT_KEY) && run.console.key_prompt_seen()) {
    hit_any_key(run.console);
  }
}

// On a terminal, the line before each command: which file it is for and
// which rule gave it, so that the output of one command is not taken for
// the next one's. Standard output is not touched.
void announce(Run& run, const FileEntry& entry, const std::vector<std::string>& command) {
  if (!run.console.reports_on_terminal() || command.empty()) return;
  const CommandRule* rule = fitting_rule(run.active_rules, entry.name);
  if (!rule) return;
  std::string line = run.console.shown(entry.name) + ", rule \"" +
                     names::lower_cased(rule->pattern) + "\" (" + run.configuration + " line " +
                     std::to_string(rule->line) + "):";
  for (const std::string& word : command) line += " " + word;
  run.console.report(line);
}

// What a command is for, as a line about a program that does not start
// tells it: the file and the configuration line of its rule.
std::string purpose_of(const Run& run, const FileEntry& entry) {
  const CommandRule* rule = fitting_rule(run.active_rules, entry.name);
  if (!rule) return {};
  return "for " + run.console.shown(entry.name) + " (" + run.configuration + " line " +
         std::to_string(rule->line) + ")";
}

}  // namespace

bool run_commands(Run& run) {
  run.console.enter_key_mode();
  std::vector<std::string> command;
  for (FileEntry& entry : run.file_list) {
    const bool wanted = select_command(run, entry, command);
    if (const auto key = run.console.poll_key(); key && *key == k_ctrl_c) return false;
    if (!wanted || !entry.restored) continue;
    announce(run, entry, command);
    run.runner.set_purpose(purpose_of(run, entry));
    const RunMode mode = (entry.options & OPT_WAIT) ? RunMode::wait : RunMode::replace;
    const int result = run.runner.run(mode, command);
    entry.result = static_cast<std::int8_t>(static_cast<std::uint8_t>(result & 0xFF));
    if (is_success(*entry.result, entry.options)) {
      after_success(run, entry);
    } else if (!command.empty()) {  // a rule without a program runs nothing to fail
      count_failure(run.failed, command.front());
    }
  }
  return true;
}

}  // namespace vexlo
