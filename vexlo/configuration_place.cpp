#include "vexlo/configuration_place.h"

#include "vexlo/run_program.h"

namespace vexlo {

namespace {

bool usable(const std::optional<std::string_view>& value) { return value && !value->empty(); }

std::string named_text(const ConfigurationPlaces& places) {
  return std::string(named_place_variable()) +
         (places.named ? " (set: " + *places.named + ")" : " (not set)");
}

}  // namespace

std::string chosen_configuration(const ConfigurationPlaces& places, bool personal_exists) {
  if (places.named) return *places.named;
  if (places.personal && personal_exists) return *places.personal;
  return places.beside_program;
}

std::vector<std::string> every_configuration_place(const ConfigurationPlaces& places) {
  std::vector<std::string> paths;
  if (places.named) paths.push_back(*places.named);
  if (places.personal) paths.push_back(*places.personal);
  paths.push_back(places.beside_program);
  return paths;
}

std::optional<std::string> xdg_configuration(std::optional<std::string_view> xdg_config_home,
                                             std::optional<std::string_view> home) {
  // A relative directory would depend on where vexlo happens to be started.
  if (usable(xdg_config_home) && xdg_config_home->front() == '/') {
    std::string path(*xdg_config_home);
    if (path.back() != '/') path += '/';
    return path + "vexlo/vexlo.cfg";
  }
  if (!usable(home)) return std::nullopt;
  std::string path(*home);
  if (path.back() != '/') path += '/';
  return path + ".config/vexlo/vexlo.cfg";
}

std::optional<std::string> appdata_configuration(std::optional<std::string_view> appdata) {
  if (!usable(appdata)) return std::nullopt;
  std::string path(*appdata);
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  return path + "vexlo\\vexlo.cfg";
}

std::optional<std::string> installed_example_configuration(std::string_view real_program_path,
                                                           const platform::PathRules& rules) {
  // Programs beside each other have no installation tree to look in.
  if (rules.own_programs_beside) return std::nullopt;
  std::optional<std::string> path = installation_prefix(real_program_path, rules);
  if (!path) return std::nullopt;
  for (const char* part : {"share", "doc", "vexlo", "examples"}) {
    *path += part;
    *path += rules.directory_separator;
  }
  return *path + "vexlo.cfg";
}

std::string configuration_places_line(const ConfigurationPlaces& places,
                                      const std::optional<std::string>& example) {
  std::string line = "vexlo looks for its configuration in " + named_text(places);
  if (places.personal) line += ", then " + *places.personal;
  line += ", then " + places.beside_program + "; to begin, copy ";
  line += example ? *example : std::string("config/vexlo.cfg of vexlo's source");
  line += " to " + places.personal.value_or(places.beside_program);
  return line;
}

std::string configuration_places_text(const ConfigurationPlaces& places) {
  std::string text = "  1. " + named_text(places) + ", that file whenever it is set\n";
  text += "  2. " + std::string(personal_place_rule()) + ", when it exists";
  text += places.personal ? " (here: " + *places.personal + ")\n" : std::string(" (here: none)\n");
  text += "  3. the file beside the program: " + places.beside_program + "\n";
  return text;
}

}  // namespace vexlo
