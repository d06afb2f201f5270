// vexlo: opens the files carried in a communications log.
#include <string>
#include <utility>
#include <vector>

#include "platform/arguments.h"
#include "platform/files.h"
#include "platform/host_names.h"
#include "platform/path_rules.h"
#include "vexlo/configuration_place.h"
#include "vexlo/host/clock.h"
#include "vexlo/host/console.h"
#include "vexlo/host/process.h"
#include "vexlo/log_listing.h"
#include "vexlo/run_program.h"
#include "vexlo/run_sequence.h"
#include "vexlo/usage_text.h"

int main(int argc, char** argv) {
  // The console comes first: from here on a keyboard interrupt or a
  // termination signal puts the terminal back before the process ends.
  auto console = platform::make_host_console();
  platform::SystemClock clock;
  const std::vector<std::string> args = platform::program_arguments(argc, argv);
  std::string program_path = platform::own_program_path(args.empty() ? nullptr : args[0].c_str());
  const vexlo::ConfigurationPlaces places = vexlo::host_configuration_places(program_path);
  // --help and --version answer before anything of a run happens.
  if (const auto text = vexlo::info_text(args, vexlo::configuration_places_text(places))) {
    console->write_host(*text);
    console->exit(0);
  }
  const bool personal_exists =
      places.personal && platform::identity_of(*places.personal, true).has_value();
  // From where the program really is, so a link to vexlo elsewhere still
  // starts the ish and lha installed with it; PATH alone is searched when
  // the path cannot be resolved.
  const std::optional<std::string> real_path = platform::real_program_path(program_path);
  std::string own_dir =
      real_path ? vexlo::own_programs_dir(*real_path, platform::host_path_rules()) : std::string();
  vexlo::HostProgramRunner runner(*console, own_dir);
  vexlo::Host host{*console, runner, clock, std::move(program_path)};
  host.own_programs_dir = std::move(own_dir);
  host.file_names = platform::host_file_names();
  host.configuration = vexlo::chosen_configuration(places, personal_exists);
  host.configuration_places = vexlo::every_configuration_place(places);
  // Looked up only when the configuration does not open.
  host.configuration_help = [places, real_path] {
    std::optional<std::string> example;
    if (real_path) {
      example = vexlo::installed_example_configuration(*real_path, platform::host_path_rules());
      if (example && !platform::identity_of(*example, true)) example.reset();
    }
    return vexlo::configuration_places_line(places, example);
  };
  if (vexlo::is_list_request(args)) console->exit(vexlo::list_log(args, host));
  console->exit(vexlo::run_vexlo(args, host));
}
