#include "vexlo/usage_text.h"

#include <string_view>

#include "platform/help_forms.h"
#include "vexlo/messages.h"

namespace vexlo {

namespace {

constexpr std::string_view k_version = VEXLO_VERSION;
// The number of the banner's first line ("vexlo 1.0 - ..."), which is
// fixed text and does not follow the releases.
constexpr std::string_view k_banner_version = [] {
  std::string_view rest = msg::k_banner.substr(msg::k_banner.find(' ') + 1);
  return rest.substr(0, rest.find(' '));
}();

constexpr std::string_view k_usage =
    "usage: vexlo LOGFILE [WORKDIR{/}]\n"
    "       vexlo --list LOGFILE [WORKDIR{/}]\n"
    "       vexlo --help | -h | --version\n"
    "\n"
    "Opens the files carried in a communications log: runs ish over LOGFILE so\n"
    "that the carried files land in WORKDIR (a prefix put before each name; an\n"
    "existing directory given without its \"{/}\" gets one, a missing one given\n"
    "with it is made), expands LZH archives with lha, and runs for every file the\n"
    "command that the configuration gives for its extension. Without WORKDIR the\n"
    "files are in the current directory. A LOGFILE \"-\" is standard input; a log\n"
    "named --help is reachable as .{/}--help.\n"
    "\n"
    "--list tells what a run would do, starting nothing and writing nothing: for\n"
    "every file the log carries its size, the rule and command that would handle\n"
    "it, its pause, key and deletion policy, and an archive's members when the\n"
    "archive is in WORKDIR already. It ends with 0 when the log could be read.\n"
    "\n"
    "Configuration: the first of these places that applies is read:\n";

constexpr std::string_view k_statuses =
    "\n"
    "Exit status: in hexadecimal, and in parentheses the decimal number that\n"
    "{status} shows:\n"
    "  0                  no argument, or more than two (the usage line); --help,\n"
    "                     --version\n"
    "  0x09 (9) + bits    the configuration gave no rule (also: the file is missing)\n"
    "  0x0A (10) + bits   the log carried no file\n"
    "  bits               normal end, or Ctrl-C at a key poll; plus 0x08 (8) when no\n"
    "                     command succeeded\n"
    "  its status         a command run without waiting (option bit 2 clear)\n"
    "  1                  interrupted ({interrupt}) while no command ran\n"
    "Trouble bits: 0x10 (16) ish or lha failed, 0x20 (32) a malformed option\n"
    "field, 0x40 (64) the log, an archive or an instruction file did not open,\n"
    "0x80 (128) memory ran out. They add up: 0x18 (24) is 0x08 + 0x10. So 0 means\n"
    "at least one command succeeded and nothing went wrong. A reason for each\n"
    "trouble is written to standard error.\n"
    "\n";

}  // namespace

std::optional<std::string> info_text(std::span<const std::string> args,
                                     const std::string& configuration_places,
                                     const platform::HelpForms& forms) {
  if (args.size() != 2) return std::nullopt;
  // The banner's number is part of its fixed text; the release says both.
  if (args[1] == "--version")
    return "vexlo " + std::string(k_version) + " (banner " + std::string(k_banner_version) + ")\n";
  if (args[1] != "--help" && args[1] != "-h") return std::nullopt;
  std::string text = platform::with_forms(k_usage, forms);
  text.append(configuration_places);
  text.append(platform::with_forms(k_statuses, forms));
  text.append(platform::manual_line("vexlo", forms));
  return text;
}

}  // namespace vexlo
