#pragma once
// One run of vexlo: the command line checked, then six stages in a fixed
// order (configuration, extraction, instruction files, adoption, commands,
// clean-up), each adding 1 to the run status before it starts, so that the
// stage reached shows in the exit status of an early end.

#include <span>
#include <string>

#include "vexlo/run_status.h"

namespace platform {
class Clock;
class Console;
class WorkFiles;
WorkFiles& host_work_files();
}  // namespace platform

namespace vexlo {

class ProgramRunner;

// What a run reaches of its host; tests put fakes in its place.
struct Host {
  platform::Console& console;
  ProgramRunner& runner;
  platform::Clock& clock;
  std::string program_path;  // the running program's own path, for the configuration file
  platform::WorkFiles& files =
      platform::host_work_files();  // the work directory and the protected files
  // Where the run starts ish and lha from (see own_programs_dir); empty:
  // through PATH only. The programs there are protected files.
  std::string own_programs_dir = {};
};

// Runs vexlo with `args` (args[0] the program as started) and returns the
// exit status: 0 after the usage line, the run status of an early end after
// stage 1 or 2, and the run status with its stage field cleared at the end
// or at a Ctrl-C key. A command in replace mode ends the process itself.
int run_vexlo(std::span<const std::string> args, Host& host);

}  // namespace vexlo
