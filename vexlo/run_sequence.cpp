#include "vexlo/run_sequence.h"

#include <new>
#include <optional>
#include <vector>

#include "names/paths.h"
#include "names/sjis.h"
#include "platform/files.h"
#include "platform/path_rules.h"
#include "vexlo/clean_up.h"
#include "vexlo/command_select.h"
#include "vexlo/configuration.h"
#include "vexlo/host/console.h"
#include "vexlo/instruction_file.h"
#include "vexlo/log_scan.h"
#include "vexlo/messages.h"
#include "vexlo/pause_timer.h"
#include "vexlo/protected_files.h"
#include "vexlo/report_lines.h"
#include "vexlo/run_program.h"
#include "vexlo/run_summary.h"
#include "vexlo/work_directory.h"
#include "vexlo/work_guard.h"

namespace vexlo {

namespace {

constexpr unsigned char k_ctrl_c = 3;
constexpr RunStatus k_final_mask = 0xF8;

// Everything one run holds between its stages.
struct Run {
  Host& host;
  std::string configuration;  // the file the rules come from
  std::optional<std::string> work_dir;
  RunStatus status = k_initial_run_status;
  RuleList active_rules;
  RuleList second_rules;
  FileList file_list;
  FileList replacement_list;
  PauseTimer pause;
  WorkGuard guard;
  std::vector<FailedCommand> failed;  // for the summary

  void begin_stage() { status = static_cast<RunStatus>(status + 1); }
  platform::Console& console() { return host.console; }
};

void write_line(platform::Console& console, std::string_view text) {
  console.write(text);
  console.write(msg::k_crlf);
}

void hit_any_key(platform::Console& console) {
  write_line(console, msg::k_hit_any_key);
  console.flush();
  console.wait_key();  // Ctrl-C here is an ordinary key
}

void tell_capped(Run& run, std::string_view name) {
  try {
    run.console().report(
        report::instructions_capped(run.console().shown(name), k_max_instruction_entries));
  } catch (const std::bad_alloc&) {
    set_status_bit(run.status, RS_NO_MEMORY);
  }
}

// Only an instruction file that this run restored is read: one that was
// not (left from an earlier run, or not delivered) counts as one that
// cannot be opened, so it takes no part and empties the list of an earlier
// one, as a missing one does.
void read_instruction_files(Run& run) {
  std::string_view list_from;  // the instruction file whose list stands
  for (const FileEntry& entry : run.file_list) {
    if (!names::extension_begins_with(entry.name, "vxl")) continue;
    const bool had_list = !run.replacement_list.empty();
    if (!entry.restored) {
      set_status_bit(run.status, RS_OPEN_FAILED);
      run.replacement_list.clear();
    } else if (bool capped = false;
               read_instruction_file(entry, run.work_dir, run.replacement_list, run.status,
                                     run.host.file_names, &capped) > 0) {
      list_from = entry.name;
      if (capped) tell_capped(run, entry.name);
    }
    if (had_list && run.replacement_list.empty()) {
      try {
        run.console().report(report::list_dropped(run.console().shown(list_from),
                                                  run.console().shown(entry.name), entry.restored));
      } catch (const std::bad_alloc&) {
        set_status_bit(run.status, RS_NO_MEMORY);
      }
    }
  }
}

// An instruction file names files of the work directory in any case, as
// DOS takes them; only those that this run restored are acted on, so a log
// cannot make the run open and delete a file that was there before. A name
// that fits one restored file takes that file's name; a name that fits
// none is a file the run did not deliver.
void adopt_instructions(Run& run) {
  if (run.replacement_list.empty()) return;
  run.file_list = std::move(run.replacement_list);
  run.replacement_list.clear();
  try {
    std::vector<std::string> lines;
    for (FileEntry& entry : run.file_list) {
      entry.origin = EntryOrigin::instructions;
      const NameFit fit = take_restored_file(entry, run.guard, true);
      if (fit == NameFit::one || !names::names_a_file(entry.name)) continue;
      if (fit == NameFit::none) set_status_bit(run.status, RS_TOOL_FAILED);
      lines.push_back(fit == NameFit::none ? report::not_restored(run.console().shown(entry.name))
                                           : report::ambiguous(run.console().shown(entry.name)));
    }
    run.console().report_lines(lines);
  } catch (const std::bad_alloc&) {
    set_status_bit(run.status, RS_NO_MEMORY);
  }
  if (!run.second_rules.empty()) run.active_rules = std::move(run.second_rules);
  run.pause.timed_pause(0);
}

// After a successful command: the file's pause, or the key wait. A key
// wait whose prompt would go to a file or a pipe while the keys come from
// the terminal is left out: nobody would see what is awaited, and the file
// or pipe gets the same bytes as from a configuration without key waits.
void after_success(Run& run, const FileEntry& entry) {
  run.status = static_cast<RunStatus>(run.status & ~RS_NO_SUCCESS);
  if (entry.wait != 0) {
    if (entry.options & OPT_PAUSE) run.pause.timed_pause(entry.wait);
  } else if ((entry.options & OPT_HIT_KEY) && run.console().key_prompt_seen()) {
    hit_any_key(run.console());
  }
}

// On a terminal, the line before each command: which file it is for and
// which rule gave it, so that the output of one command is not taken for
// the next one's. Standard output is not touched.
void announce(Run& run, const FileEntry& entry, const std::vector<std::string>& command) {
  if (!run.console().reports_on_terminal() || command.empty()) return;
  try {
    const CommandRule* rule = fitting_rule(run.active_rules, entry.name);
    if (!rule) return;
    std::string line = run.console().shown(entry.name) + ", rule \"" +
                       names::lower_cased(rule->pattern) + "\" (" + run.configuration + " line " +
                       std::to_string(rule->line) + "):";
    for (const std::string& word : command) line += " " + word;
    run.console().report(line);
  } catch (const std::bad_alloc&) {
    set_status_bit(run.status, RS_NO_MEMORY);
  }
}

// What a command is for, as a line about a program that does not start
// tells it: the file and the configuration line of its rule.
std::string purpose_of(const Run& run, const FileEntry& entry) {
  try {
    const CommandRule* rule = fitting_rule(run.active_rules, entry.name);
    if (!rule) return {};
    return "for " + run.host.console.shown(entry.name) + " (" + run.configuration + " line " +
           std::to_string(rule->line) + ")";
  } catch (const std::bad_alloc&) {
    return {};
  }
}

void note_failure(Run& run, const std::string& program) {
  try {
    count_failure(run.failed, program);
  } catch (const std::bad_alloc&) {
    set_status_bit(run.status, RS_NO_MEMORY);
  }
}

// The command stage; false when a Ctrl-C key ended the run.
bool run_commands(Run& run) {
  run.console().enter_key_mode();
  std::vector<std::string> command;
  for (FileEntry& entry : run.file_list) {
    const bool wanted = select_command(run.active_rules, entry, run.work_dir, command, run.status,
                                       run.host.file_names);
    if (const auto key = run.console().poll_key(); key && *key == k_ctrl_c) return false;
    if (!wanted || !entry.restored) continue;
    announce(run, entry, command);
    run.host.runner.set_purpose(purpose_of(run, entry));
    const RunMode mode = (entry.options & OPT_WAIT) ? RunMode::wait : RunMode::replace;
    const int result = run.host.runner.run(mode, command);
    entry.result = static_cast<std::int8_t>(static_cast<std::uint8_t>(result & 0xFF));
    if (is_success(*entry.result, entry.options)) {
      after_success(run, entry);
    } else if (!command.empty()) {  // a rule without a program runs nothing to fail
      note_failure(run, command.front());
    }
  }
  return true;
}

// The run's end on a terminal: one line of what became of its files. Not
// made when memory is short; the status tells of that.
int finish(Run& run, std::size_t deleted, bool interrupted) {
  const RunStatus status = run.status & k_final_mask;
  if (!run.console().reports_on_terminal()) return status;
  try {
    run.console().report(run_summary(run.file_list, deleted, run.failed, status, interrupted,
                                     run.guard.kept(), run.guard.directory()));
  } catch (const std::bad_alloc&) {
  }
  return status;
}

// The log the run reads: the argument, or for "-" the host's copy of
// standard input; none when that copy could not be made (then told).
std::optional<std::string> log_of(const std::string& argument, Host& host) {
  if (argument != "-") return argument;
  std::string error;
  if (std::optional<std::string> copy = host.copy_input(error)) return copy;
  host.console.report("cannot read the log from standard input: " + error);
  return std::nullopt;
}

}  // namespace

int run_vexlo(std::span<const std::string> args, Host& host) {
  platform::Console& console = host.console;
  console.write(msg::k_banner);
  if (args.size() <= 1 || args.size() > 3) {
    write_line(console, msg::k_usage);
    return 0;
  }
  std::optional<std::string> work_dir;
  if (args.size() == 3) {
    work_dir = names::work_prefix(args[2], platform::is_directory(args[2]),
                                  platform::host_path_rules().directory_separator);
  }
  const std::string configuration = host.configuration.empty()
                                        ? names::replace_extension(host.program_path, "cfg")
                                        : host.configuration;
  const std::optional<std::string> log = log_of(args[1], host);
  // Whatever the log names, the log, the configuration, the program itself
  // and the programs that come with it are never replaced or deleted.
  std::vector<std::string> protected_files =
      protected_paths(log.value_or(args[1]), configuration, host.program_path,
                      host.own_programs_dir, platform::host_path_rules().directory_ends);
  protected_files.insert(protected_files.end(), host.configuration_places.begin(),
                         host.configuration_places.end());
  Run run{host,
          configuration,
          work_dir,
          k_initial_run_status,
          {},
          {},
          {},
          {},
          PauseTimer(host.clock, &host.console),
          WorkGuard(host.files, work_dir, protected_files, host.file_names),
          {}};

  run.begin_stage();  // 1: configuration
  const RuleCounts counts =
      read_configuration(configuration, run.active_rules, run.second_rules, run.status, console);
  if (counts.first == 0 && counts.second == 0) {
    if (!counts.opened && host.configuration_help) {
      if (const std::string help = host.configuration_help(); !help.empty()) console.report(help);
    }
    return run.status;
  }

  const std::optional<std::string> work_argument =
      args.size() == 3 ? std::optional<std::string>(args[2]) : std::nullopt;
  const bool work_ready = prepare_work_directory(work_argument, run.work_dir,
                                                 host.files.directory_separators(), console);
  if (!run.guard.take_snapshot()) set_status_bit(run.status, RS_NO_MEMORY);
  run.begin_stage();  // 2: extraction
  if (!work_ready) {
    // Nowhere for the files to go: the decoder is not started.
    set_status_bit(run.status, RS_TOOL_FAILED);
    write_line(console, msg::k_no_ish);
    return run.status;
  }
  if (!log) {
    // Standard input could not be kept: there is no log to read.
    set_status_bit(run.status, RS_OPEN_FAILED);
    write_line(console, msg::k_no_ish);
    return run.status;
  }
  const std::optional<std::string> shown_log =
      args[1] == "-" ? std::optional<std::string>("standard input") : std::nullopt;
  if (extract_files(*log, run.work_dir, run.file_list, host.runner, console, run.status, run.guard,
                    shown_log) == 0) {
    return run.status;
  }

  run.begin_stage();  // 3: instruction files
  read_instruction_files(run);

  run.begin_stage();  // 4: adoption
  adopt_instructions(run);

  run.begin_stage();  // 5: commands
  if (!run_commands(run)) return finish(run, 0, true);

  run.begin_stage();  // 6: clean-up
  const std::size_t deleted =
      clean_up_files(run.file_list, run.work_dir, protected_files, host.file_names);
  return finish(run, deleted, false);
}

}  // namespace vexlo
