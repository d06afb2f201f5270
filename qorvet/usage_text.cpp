#include "qorvet/usage_text.h"

#include <cstring>
#include <string>

#include "platform/help_forms.h"

namespace qorvet {

namespace {

constexpr std::string_view k_version = "qorvet " VEXLO_VERSION "\n";

constexpr std::string_view k_usage =
    "usage: qorvet FILE[.ray]\n"
    "       qorvet --help | --version\n"
    "\n"
    "Lists the command records of a ray file as F: commands (F:Name(operands);).\n"
    "A name without an extension gets \".ray\". qorvet reads no configuration.\n"
    "A file named --help is reachable as .{/}--help.\n"
    "\n"
    "Exit status:\n"
    "  0   every record was listed; also the usage line (no file name), --help,\n"
    "      --version\n"
    "  1   the file does not open, memory ran out, or the file is cut short\n"
    "\n";

}  // namespace

std::optional<std::string> info_text(std::span<const char* const> args,
                                     const platform::HelpForms& forms) {
  if (args.size() != 2 || args[1] == nullptr) return std::nullopt;
  if (std::strcmp(args[1], "--help") == 0) {
    return platform::with_forms(k_usage, forms) + platform::manual_line("qorvet", forms);
  }
  if (std::strcmp(args[1], "--version") == 0) return std::string(k_version);
  return std::nullopt;
}

}  // namespace qorvet
