#include "names/paths.h"
#include "platform/arguments.h"
#include "vexlo/configuration_place.h"

namespace vexlo {

ConfigurationPlaces host_configuration_places(const std::string& program_path) {
  ConfigurationPlaces places;
  if (auto named = platform::environment_value("VEXLO_CONFIG"); named && !named->empty())
    places.named = std::move(*named);
  places.personal = appdata_configuration(platform::environment_value("APPDATA"));
  places.beside_program = names::replace_extension(program_path, "cfg");
  return places;
}

std::string_view personal_place_rule() { return "%APPDATA%\\vexlo\\vexlo.cfg"; }

std::string_view named_place_variable() { return "%VEXLO_CONFIG%"; }

}  // namespace vexlo
