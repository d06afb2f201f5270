#include "vexlo/configuration_place.h"

#include <gtest/gtest.h>

namespace vexlo {
namespace {

using Text = std::optional<std::string_view>;

TEST(ChosenConfiguration, NamedThenPersonalWhenItExistsThenBesideTheProgram) {
  const ConfigurationPlaces all{"/named.cfg", "/home/me/.config/vexlo/vexlo.cfg",
                                "/usr/bin/vexlo.cfg"};
  const ConfigurationPlaces no_named{std::nullopt, all.personal, all.beside_program};
  const ConfigurationPlaces beside_only{std::nullopt, std::nullopt, all.beside_program};
  struct Case {
    const char* what;
    const ConfigurationPlaces& places;
    bool personal_exists;
    std::string chosen;
  } cases[] = {
      {"named, whatever else exists", all, true, "/named.cfg"},
      {"named, also when nothing else exists", all, false, "/named.cfg"},
      {"the personal file that exists", no_named, true, "/home/me/.config/vexlo/vexlo.cfg"},
      {"no personal file", no_named, false, "/usr/bin/vexlo.cfg"},
      {"no place for one", beside_only, true, "/usr/bin/vexlo.cfg"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chosen_configuration(c.places, c.personal_exists), c.chosen) << c.what;
}

TEST(PersonalConfiguration, FollowsTheHostsPlaceForUserFiles) {
  struct Case {
    Text xdg, home;
    std::optional<std::string> file;
  } cases[] = {
      {"/x/conf", "/home/me", "/x/conf/vexlo/vexlo.cfg"},
      {"/x/conf/", "/home/me", "/x/conf/vexlo/vexlo.cfg"},
      {std::nullopt, "/home/me", "/home/me/.config/vexlo/vexlo.cfg"},
      {"", "/home/me/", "/home/me/.config/vexlo/vexlo.cfg"},
      {"relative/conf", "/home/me",
       "/home/me/.config/vexlo/vexlo.cfg"},  // a relative one is ignored
      {std::nullopt, "/", "/.config/vexlo/vexlo.cfg"},
      {std::nullopt, "", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {"/x", std::nullopt, "/x/vexlo/vexlo.cfg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xdg_configuration(c.xdg, c.home), c.file)
        << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
  EXPECT_EQ(appdata_configuration("C:\\Users\\me\\AppData\\Roaming"),
            "C:\\Users\\me\\AppData\\Roaming\\vexlo\\vexlo.cfg");
  EXPECT_EQ(appdata_configuration("C:\\Users\\me\\"), "C:\\Users\\me\\vexlo\\vexlo.cfg");
  EXPECT_EQ(appdata_configuration(""), std::nullopt);
  EXPECT_EQ(appdata_configuration(std::nullopt), std::nullopt);
}

TEST(InstalledExampleConfiguration, IsInTheDocumentationOfTheInstallation) {
  EXPECT_EQ(installed_example_configuration("/usr/bin/vexlo"),
            "/usr/share/doc/vexlo/examples/vexlo.cfg");
  EXPECT_EQ(installed_example_configuration("/src/build/bin/vexlo"),
            "/src/build/share/doc/vexlo/examples/vexlo.cfg");
  EXPECT_EQ(installed_example_configuration("vexlo"), std::nullopt);
  platform::PathRules beside;
  beside.own_programs_beside = true;
  EXPECT_EQ(installed_example_configuration("C:\\vexlo\\vexlo.exe", beside), std::nullopt);
}

TEST(ConfigurationPlacesLine, NamesEveryPlaceInOrderAndTheFileToCopy) {
  // The variable as this host's users write it ($VEXLO_CONFIG, %VEXLO_CONFIG%).
  const std::string variable(named_place_variable());
  const ConfigurationPlaces places{std::nullopt, "/home/me/.config/vexlo/vexlo.cfg",
                                   "/usr/bin/vexlo.cfg"};
  EXPECT_EQ(configuration_places_line(places, "/usr/share/doc/vexlo/examples/vexlo.cfg"),
            "vexlo looks for its configuration in " + variable +
                " (not set), then "
                "/home/me/.config/vexlo/vexlo.cfg, then /usr/bin/vexlo.cfg; to begin, copy "
                "/usr/share/doc/vexlo/examples/vexlo.cfg to /home/me/.config/vexlo/vexlo.cfg");
  const ConfigurationPlaces named{"/tmp/mine.cfg", std::nullopt, "/opt/vexlo.cfg"};
  EXPECT_EQ(configuration_places_line(named, std::nullopt),
            "vexlo looks for its configuration in " + variable +
                " (set: /tmp/mine.cfg), then "
                "/opt/vexlo.cfg; to begin, copy config/vexlo.cfg of vexlo's source to "
                "/opt/vexlo.cfg");
  EXPECT_EQ(configuration_places_text(named),
            "  1. " + variable +
                " (set: /tmp/mine.cfg), that file whenever it is set\n"
                "  2. " +
                std::string(personal_place_rule()) +
                ", when it exists (here: none)\n"
                "  3. the file beside the program: /opt/vexlo.cfg\n");
}

}  // namespace
}  // namespace vexlo
