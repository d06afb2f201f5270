#include "vexlo/command_hints.h"

#include <algorithm>
#include <array>

#include "names/paths.h"

namespace vexlo {

namespace {

// The commands that cmd runs itself: none of them is a file that the
// program search could find.
constexpr std::array<std::string_view, 44> k_cmd_commands = {
    "assoc",    "break",  "call",  "cd",   "chdir",    "cls",    "color",  "copy",  "date",
    "del",      "dir",    "dpath", "echo", "endlocal", "erase",  "exit",   "for",   "ftype",
    "goto",     "if",     "keys",  "md",   "mkdir",    "mklink", "move",   "path",  "pause",
    "popd",     "prompt", "pushd", "rd",   "rem",      "ren",    "rename", "rmdir", "set",
    "setlocal", "shift",  "start", "time", "title",    "type",   "ver",    "verify"};
constexpr std::array<std::string_view, 2> k_cmd_scripts = {".bat", ".cmd"};

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool listed(std::span<const std::string_view> list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

const CommandInterpreter k_windows_interpreter{"cmd", k_cmd_commands, k_cmd_scripts};

std::optional<std::string> own_command_advice(std::string_view name,
                                              const CommandInterpreter& interpreter) {
  if (interpreter.name.empty()) return std::nullopt;
  if (name.find_first_of(":\\/.") != std::string_view::npos) return std::nullopt;
  const std::string lower = lower_ascii(name);
  if (!listed(interpreter.own_commands, lower)) return std::nullopt;
  const std::string via(interpreter.name);
  return "\"" + std::string(name) + "\" is a command of " + via + ", not a program: write \"" +
         via + " /c " + lower + " ...\" in the configuration";
}

std::optional<std::string> script_advice(std::string_view path,
                                         const CommandInterpreter& interpreter) {
  if (interpreter.name.empty()) return std::nullopt;
  const std::optional<std::size_t> separator = names::find_last_separator(path, ":\\/");
  const std::string_view base = separator ? path.substr(*separator + 1) : path;
  const std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  if (!listed(interpreter.script_extensions, lower_ascii(base.substr(dot)))) return std::nullopt;
  const std::string via(interpreter.name);
  return "write \"" + via + " /c " + std::string(path) + " ...\" in the configuration to run it";
}

}  // namespace vexlo
