#pragma once
// Which configuration file a run reads. A user may keep rules of their own
// without touching the installed ones: a file named in the environment
// comes first, then the user's personal file when there is one, then the
// file beside the program (its path with the extension cfg).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_rules.h"

namespace vexlo {

// The places in the order they are tried.
struct ConfigurationPlaces {
  std::optional<std::string> named;     // $VEXLO_CONFIG, when set and not empty
  std::optional<std::string> personal;  // the user's own file, where the host has a place for one
  std::string beside_program;           // the program's own path with the extension cfg
};

// The file to read: `named` whenever it is set (also when there is no such
// file: the run then tells so), else `personal` when `personal_exists`,
// else the file beside the program.
std::string chosen_configuration(const ConfigurationPlaces& places, bool personal_exists);

// Every place of `places`, whether or not a file is there: the paths a
// run or a later run may read its rules from.
std::vector<std::string> every_configuration_place(const ConfigurationPlaces& places);

// The personal file of a POSIX host: $XDG_CONFIG_HOME/vexlo/vexlo.cfg,
// where an empty or relative XDG_CONFIG_HOME counts as unset and means
// $HOME/.config; none without either.
std::optional<std::string> xdg_configuration(std::optional<std::string_view> xdg_config_home,
                                             std::optional<std::string_view> home);
// The personal file of a Windows host: %APPDATA%\vexlo\vexlo.cfg; none
// when APPDATA is empty or unset.
std::optional<std::string> appdata_configuration(std::optional<std::string_view> appdata);

// The places of this host for the program at `program_path`, read from
// its environment.
ConfigurationPlaces host_configuration_places(const std::string& program_path);
// How this host's personal place is written for a reader: the variable it
// comes from and its default.
std::string_view personal_place_rule();
// The variable VEXLO_CONFIG as this host's users write it: $VEXLO_CONFIG,
// or %VEXLO_CONFIG% on Windows.
std::string_view named_place_variable();

// The default configuration that an installation keeps for users to copy
// (share/doc/vexlo/examples/vexlo.cfg in the installation that holds the
// real executable `real_program_path`); none where the host's layout has
// no such place.
std::optional<std::string> installed_example_configuration(std::string_view real_program_path,
                                                           const platform::PathRules& rules = {});

// The line for standard error when the configuration could not be opened:
// where vexlo looked, in order, and which file to copy where to begin
// (`example`, or the file of vexlo's source when the installation keeps
// none).
std::string configuration_places_line(const ConfigurationPlaces& places,
                                      const std::optional<std::string>& example);

// The places as --help lists them, one indented line each.
std::string configuration_places_text(const ConfigurationPlaces& places);

}  // namespace vexlo
