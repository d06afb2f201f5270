#pragma once
// One run of vexlo: the command line checked, then six stages in a fixed
// order (configuration, extraction, instruction files, adoption, commands,
// clean-up), each adding 1 to the run status before it starts, so that the
// stage reached shows in the exit status of an early end. Each stage is a
// file named after it (configuration.h, extraction.h, instruction_files.h,
// adoption.h, commands.h, clean_up.h) and works over the one Run (run.h).
// Memory running out inside a stage ends the run there with RS_NO_MEMORY.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/host_names.h"
#include "platform/result.h"
#include "vexlo/run_status.h"

namespace platform {
class Clock;
class Console;
class WorkFiles;
WorkFiles& host_work_files();
Result<std::string> copy_standard_input();
}  // namespace platform

namespace vexlo {

class ProgramRunner;

// What a run reaches of its host; tests put fakes in its place.
struct Host {
  platform::Console& console;
  ProgramRunner& runner;
  platform::Clock& clock;
  std::string program_path;  // the running program's own path
  platform::WorkFiles& files =
      platform::host_work_files();  // the work directory and the protected files
  // The configuration file to read; empty: the one beside the program.
  std::string configuration = {};
  // Every other place a run may read its configuration from, whether or
  // not a file is there now: protected like the configuration read, so
  // that no log can plant the rules of a later run.
  std::vector<std::string> configuration_places = {};
  // A line for standard error when the configuration does not open: where
  // vexlo looks and how to begin; made only then. None, or empty: no line.
  std::function<std::string()> configuration_help = {};
  // For a log given as "-": a private copy of standard input, removed when
  // the process ends; its path, or the reason there is none.
  std::function<platform::Result<std::string>()> copy_input = platform::copy_standard_input;
  // Where the run starts ish and lha from (see own_programs_dir); empty:
  // through PATH only. The programs there are protected files.
  std::string own_programs_dir = {};
  // How the files of carried names are named on disk: the names as they
  // are, or the host's (see platform/host_names.h).
  platform::FileNames file_names = platform::FileNames();
};

// Runs vexlo with `args` (args[0] the program as started) and returns the
// exit status: 0 after the usage line, the run status of an early end after
// stage 1 or 2, and the run status with its stage field cleared at the end
// or at a Ctrl-C key. A command in replace mode ends the process itself.
// A log named "-" is standard input: the run reads, protects and hands to
// the decoder the host's copy of it ("./-" is a file of that name).
int run_vexlo(std::span<const std::string> args, Host& host);

}  // namespace vexlo
