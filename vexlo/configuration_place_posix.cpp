#include "names/paths.h"
#include "platform/arguments.h"
#include "platform/files.h"
#include "vexlo/configuration_place.h"

namespace vexlo {

ConfigurationPlaces host_configuration_places(const std::string& program_path) {
  ConfigurationPlaces places;
  if (auto named = platform::environment_value("VEXLO_CONFIG"); named && !named->empty())
    places.named = std::move(*named);
  const std::optional<std::string> xdg = platform::environment_value("XDG_CONFIG_HOME");
  const std::optional<std::string> home = platform::environment_value("HOME");
  places.personal = xdg_configuration(xdg, home);
  places.beside_program = names::replace_extension(program_path, "cfg");
  // An installation may keep the file elsewhere and link it here (the
  // Debian package links /usr/bin/vexlo.cfg to /etc/vexlo/vexlo.cfg): the
  // file a user edits is the one to name.
  if (auto target = platform::link_target(places.beside_program))
    places.beside_program = std::move(*target);
  return places;
}

std::string_view personal_place_rule() {
  return "$XDG_CONFIG_HOME/vexlo/vexlo.cfg (default ~/.config/vexlo/vexlo.cfg)";
}

std::string_view named_place_variable() { return "$VEXLO_CONFIG"; }

}  // namespace vexlo
