#pragma once
// One run of vexlo as its stages see it (the stages are listed in
// run_sequence.h): the configuration it reads its rules from, the log, the
// work directory, the console it reports on, the runner that starts the
// programs, the guard that keeps it from files it has no business with,
// and its status; and what the stages hand on to each other. Every stage
// takes the run by reference and records its trouble in `status`.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexlo/configuration.h"
#include "vexlo/file_entry.h"
#include "vexlo/pause_timer.h"
#include "vexlo/run_sequence.h"
#include "vexlo/run_status.h"
#include "vexlo/run_summary.h"
#include "vexlo/work_guard.h"

namespace platform {
class Console;
}  // namespace platform

namespace vexlo {

class ProgramRunner;

struct Run {
  // A run of `host` with the rules of `configuration` over `log`, the
  // files going to the work-directory prefix `work_dir`; nothing it starts
  // may land a file on one of `protected_files`. Reads nothing yet.
  Run(Host& host, std::string configuration, std::optional<std::string> log,
      std::optional<std::string> work_dir, std::vector<std::string> protected_files)
      : host(host),
        configuration(std::move(configuration)),
        log(std::move(log)),
        work_dir(std::move(work_dir)),
        console(host.console),
        runner(host.runner),
        protected_files(std::move(protected_files)),
        guard(host.files, this->work_dir, this->protected_files, host.file_names),
        pause(host.clock, &host.console) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Host& host;
  std::string configuration;  // the file the rules come from
  // The log the decoder reads (for "-" the host's copy of standard input);
  // none when that copy could not be made.
  std::optional<std::string> log;
  // How the lines name the log when not by its path ("standard input").
  std::optional<std::string> shown_log;
  std::optional<std::string> work_dir;  // none: the current directory
  platform::Console& console;
  ProgramRunner& runner;
  std::vector<std::string> protected_files;  // see protected_files.h
  WorkGuard guard;
  RunStatus status = k_initial_run_status;

  RuleList active_rules;
  RuleList second_rules;
  FileList file_list;
  FileList replacement_list;
  PauseTimer pause;
  std::vector<FailedCommand> failed;  // for the summary

  // How the files of carried names are named on disk.
  const platform::FileNames& file_names() const { return host.file_names; }
  // Each stage adds 1 to the status before it starts.
  void begin_stage() { status = static_cast<RunStatus>(status + 1); }
};

}  // namespace vexlo
