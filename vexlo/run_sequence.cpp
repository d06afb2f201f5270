#include "vexlo/run_sequence.h"

#include <new>
#include <optional>
#include <vector>

#include "names/paths.h"
#include "platform/files.h"
#include "platform/path_rules.h"
#include "vexlo/adoption.h"
#include "vexlo/clean_up.h"
#include "vexlo/commands.h"
#include "vexlo/configuration.h"
#include "vexlo/extraction.h"
#include "vexlo/host/console.h"
#include "vexlo/instruction_files.h"
#include "vexlo/messages.h"
#include "vexlo/protected_files.h"
#include "vexlo/run.h"
#include "vexlo/run_summary.h"
#include "vexlo/work_directory.h"

namespace vexlo {

namespace {

constexpr RunStatus k_final_mask = 0xF8;

void write_line(platform::Console& console, std::string_view text) {
  console.write(text);
  console.write(msg::k_crlf);
}

// Runs one stage. Memory running out anywhere in it ends the stage there:
// RS_NO_MEMORY is set and none is returned, and the run ends with its
// status (the stage reached in bits 0-2), so that no later stage works
// from rules or lists that were only half made. The few places below a
// stage that catch it themselves do so for an outcome of their own (a
// section of rules dropped, one command or archive left out, a started
// program waited for, a guard that from then on counts no file restored).
template <class Stage>
auto in_stage(Run& run, Stage&& stage) -> std::optional<decltype(stage(run))> {
  try {
    return stage(run);
  } catch (const std::bad_alloc&) {
    set_status_bit(run.status, RS_NO_MEMORY);
    return std::nullopt;
  }
}

// The run's end on a terminal: one line of what became of its files. Not
// made when memory is short; the status tells of that. Caught here, not
// by a stage: the exit status does not depend on whether standard error
// is a terminal.
int finish(Run& run, std::size_t deleted, bool interrupted) {
  const RunStatus status = run.status & k_final_mask;
  if (!run.console.reports_on_terminal()) return status;
  try {
    run.console.report(run_summary(run.file_list, deleted, run.failed, status, interrupted,
                                   run.guard.kept(), run.guard.directory()));
  } catch (const std::bad_alloc&) {
  }
  return status;
}

// The log the run reads: the argument, or for "-" the host's copy of
// standard input; none when that copy could not be made (then told).
std::optional<std::string> log_of(const std::string& argument, Host& host) {
  if (argument != "-") return argument;
  platform::Result<std::string> copy = host.copy_input();
  if (copy) return std::move(copy).value();
  host.console.report("cannot read the log from standard input: " + copy.error());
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
  std::string configuration = host.configuration.empty()
                                  ? names::replace_extension(host.program_path, "cfg")
                                  : host.configuration;
  std::optional<std::string> log = log_of(args[1], host);
  // Whatever the log names, the log, the configuration, the program itself
  // and the programs that come with it are never replaced or deleted.
  std::vector<std::string> protected_files =
      protected_paths(log.value_or(args[1]), configuration, host.program_path,
                      host.own_programs_dir, platform::host_path_rules().directory_ends);
  protected_files.insert(protected_files.end(), host.configuration_places.begin(),
                         host.configuration_places.end());
  Run run(host, std::move(configuration), std::move(log), std::move(work_dir),
          std::move(protected_files));
  if (args[1] == "-") run.shown_log = "standard input";

  run.begin_stage();  // 1: configuration
  if (!in_stage(run, configure).value_or(false)) return run.status;

  // The work directory is made (or told of) before the snapshot that the
  // extraction is judged by; memory running out meanwhile counts to the
  // stage begun last.
  const std::optional<std::string> work_argument =
      args.size() == 3 ? std::optional<std::string>(args[2]) : std::nullopt;
  const std::optional<bool> work_ready = in_stage(run, [&](Run& r) {
    return prepare_work_directory(work_argument, r.work_dir, host.files.directory_separators(),
                                  r.console);
  });
  if (!work_ready) return run.status;
  if (!run.guard.take_snapshot()) set_status_bit(run.status, RS_NO_MEMORY);
  run.begin_stage();  // 2: extraction
  if (!*work_ready) {
    // Nowhere for the files to go: the decoder is not started.
    set_status_bit(run.status, RS_TOOL_FAILED);
    write_line(console, msg::k_no_ish);
    return run.status;
  }
  if (!run.log) {
    // Standard input could not be kept: there is no log to read.
    set_status_bit(run.status, RS_OPEN_FAILED);
    write_line(console, msg::k_no_ish);
    return run.status;
  }
  const std::optional<std::size_t> count = in_stage(run, extract_files);
  // Memory running out gives up the files, as a log without any does.
  if (!count) write_line(console, msg::k_no_ish);
  if (count.value_or(0) == 0) return run.status;

  run.begin_stage();  // 3: instruction files
  if (!in_stage(run, read_instruction_files)) return run.status;

  run.begin_stage();  // 4: adoption
  if (!in_stage(run, adopt_instructions)) return run.status;

  run.begin_stage();  // 5: commands
  const std::optional<bool> not_interrupted = in_stage(run, run_commands);
  if (!not_interrupted) return run.status;
  if (!*not_interrupted) return finish(run, 0, true);

  run.begin_stage();  // 6: clean-up
  const std::optional<std::size_t> deleted = in_stage(run, clean_up);
  if (!deleted) return run.status;
  return finish(run, *deleted, false);
}

}  // namespace vexlo
