// vexlo: opens the files carried in a communications log.
#include <string>
#include <utility>
#include <vector>

#include "names/paths.h"
#include "vexlo/run_program.h"
#include "vexlo/run_sequence.h"
#include "vexlo/usage_text.h"
#include "platform/arguments.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  // The console comes first: from here on a keyboard interrupt or a
  // termination signal puts the terminal back before the process ends.
  auto console = platform::make_host_console();
  platform::SystemClock clock;
  const std::vector<std::string> args = platform::program_arguments(argc, argv);
  std::string program_path = platform::own_program_path(args.empty() ? nullptr : args[0].c_str());
  std::string own_dir = vexlo::find_own_programs_dir(program_path);
  vexlo::HostProgramRunner runner(*console, own_dir);
  vexlo::Host host{*console, runner, clock, std::move(program_path)};
  host.own_programs_dir = std::move(own_dir);
  // --help and --version answer before anything of a run happens.
  if (const auto text =
          vexlo::info_text(args, names::replace_extension(host.program_path, "cfg"))) {
    console->write(*text);
    console->exit(0);
  }
  console->exit(vexlo::run_vexlo(args, host));
}
