#include "vexlo/run_program.h"

#include <algorithm>
#include <new>
#include <utility>

#include "names/paths.h"
#include "names/sjis.h"
#include "platform/arguments.h"
#include "platform/path_rules.h"
#include "vexlo/command_hints.h"
#include "vexlo/host/console.h"
#include "vexlo/host/process.h"

namespace vexlo {

namespace {

// Characters that end a directory part (and a drive name) in a program name.
constexpr std::string_view k_name_separators = ":\\/";

bool has_directory_part(std::string_view name) {
  return names::find_last_separator(name, k_name_separators).has_value();
}

// Tries the candidates of one path in order; stops at the first attempt
// that is not a not-found failure.
SearchOutcome try_candidates(std::string_view path, const StartProbe& probe) {
  SearchOutcome outcome;
  for (std::string& candidate : name_candidates(path)) {
    outcome.outcome = probe(candidate);
    outcome.path = std::move(candidate);
    if (outcome.outcome != platform::StartOutcome::not_found) break;
  }
  return outcome;
}

// Where a PATH entry (never empty) and a bare name meet.
std::string join_search_entry(std::string_view entry, std::string_view name,
                              const platform::PathRules& rules) {
  std::string path(entry);
  if (rules.directory_ends.find(path.back()) == std::string_view::npos) {
    path += rules.directory_separator;
  }
  path += name;
  return path;
}

// A drive and its root ("C:\", "C:/") or a network share ("\\server").
bool is_drive_path(std::string_view entry) {
  const auto is_separator = [](char c) { return c == '\\' || c == '/'; };
  if (entry.size() >= 2 && is_separator(entry[0]) && is_separator(entry[1])) return true;
  const bool letter = entry.size() >= 3 && ((entry[0] >= 'A' && entry[0] <= 'Z') ||
                                            (entry[0] >= 'a' && entry[0] <= 'z'));
  return letter && entry[1] == ':' && is_separator(entry[2]);
}

bool is_absolute_entry(std::string_view entry, const platform::PathRules& rules) {
  if (rules.drive_paths) return is_drive_path(entry);
  return !entry.empty() && entry.front() == '/';
}

// The arguments after entry 0, each preceded by one blank, with trailing
// line feeds removed, however long.
std::string joined_tail(std::span<const std::string> argv) {
  std::string tail;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    tail += ' ';
    tail += argv[i];
  }
  while (!tail.empty() && tail.back() == '\n') tail.pop_back();
  return tail;
}

// Why a run must not start anything, as a line for standard error, or
// nothing when it may: no name, too long a tail, or a NUL byte, which cannot
// reach a program (the name or an argument would be cut there and name
// something else). An empty name has no line: no rule names none.
std::optional<std::string> refusal(std::span<const std::string> argv, const std::string& purpose) {
  if (argv.empty() || argv[0].empty()) return std::string();
  if (argv[0].find('\0') != std::string::npos) {
    return "cannot start a program whose name holds a NUL byte";
  }
  const std::string program = argv[0] + purpose;
  const std::string tail = joined_tail(argv);
  if (tail.size() > k_max_command_tail) {
    return "not starting " + program + ": its arguments take " + std::to_string(tail.size()) +
           " characters, more than " + std::to_string(k_max_command_tail) +
           " (shorten the paths: run vexlo from the log's directory, with a short relative "
           "work directory such as w/)";
  }
  if (tail.find('\0') != std::string::npos) {
    return "not starting " + program + ": an argument holds a NUL byte";
  }
  return std::nullopt;
}

// The line for a program that the search did not find, with what it was
// for and the advice for a command of the host's command interpreter.
std::string not_found_line(std::string_view name, std::string_view purpose,
                           std::string_view own_dir, bool bare) {
  std::string line = "cannot find the program \"" + std::string(name) + "\"" + std::string(purpose);
  if (!bare) return line;
  if (!own_dir.empty()) line += " in " + std::string(own_dir) + " nor";
  line += " in the directories of PATH (absolute entries only)";
  if (const std::optional<std::string> advice =
          own_command_advice(name, host_command_interpreter())) {
    line += "; " + *advice;
  }
  return line;
}

// The line for a file that was found but did not start, with what it was
// for and the advice for a command file of the host's command interpreter.
std::string start_failed_line(const std::string& path, std::string_view purpose, int error) {
  std::string line =
      "cannot start " + path + std::string(purpose) + ": " + platform::start_error_text(error);
  if (const std::optional<std::string> advice = script_advice(path, host_command_interpreter())) {
    line += "; " + *advice;
  }
  return line;
}

}  // namespace

std::optional<int> ending_signal(int result) {
  if (result < 0 || (result >> 8) != 1) return std::nullopt;
  const int code = result & 0xFF;
  // 255 is the code of an end that could not be told.
  if (code <= 128 || code == 0xFF) return std::nullopt;
  return code - 128;
}

std::string ended_by_signal_line(std::string_view name, int signal, std::string_view signal_name) {
  std::string line = std::string(name) + " was ended by signal " + std::to_string(signal);
  if (!signal_name.empty()) line += " (" + std::string(signal_name) + ")";
  return line;
}

std::optional<std::string> build_command_tail(std::span<const std::string> argv) {
  std::string tail = joined_tail(argv);
  if (tail.size() > k_max_command_tail) return std::nullopt;
  return tail;
}

std::vector<std::string> child_arguments(std::span<const std::string> argv) {
  std::vector<std::string> args;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    std::string arg = argv[i];
    // Only the end of the whole line loses its line feeds: the blank before
    // the last argument stops the removal there.
    if (i + 1 == argv.size()) {
      while (!arg.empty() && arg.back() == '\n') arg.pop_back();
    }
    if (!arg.empty()) args.push_back(std::move(arg));
  }
  return args;
}

std::vector<std::string> name_candidates(std::string_view name) {
  const std::optional<std::size_t> separator = names::find_last_separator(name, k_name_separators);
  const std::string_view last = separator ? name.substr(*separator + 1) : name;
  if (names::find_last_of(last, ".")) return {std::string(name)};
  const std::string given(name);
  return {given, given + ".com", given + ".exe"};
}

SearchOutcome search_program(std::string_view name, std::optional<std::string_view> path_value,
                             const StartProbe& probe, const platform::PathRules& rules) {
  if (name.empty()) return {};
  if (has_directory_part(name)) {
    SearchOutcome outcome = try_candidates(name, probe);
    outcome.on_first_attempt = true;
    return outcome;
  }
  // A bare name is looked for in the PATH directories only: the current
  // directory holds files that a log or an archive brought in, and none of
  // them may stand in for a program the run means to start.
  SearchOutcome outcome;
  if (!path_value || path_value->empty()) return outcome;
  std::string_view rest = *path_value;
  for (;;) {
    const std::size_t colon = rest.find(rules.list_separator);
    const std::string_view entry = rest.substr(0, colon);
    if (is_absolute_entry(entry, rules)) {
      outcome = try_candidates(join_search_entry(entry, name, rules), probe);
    }
    if (outcome.outcome != platform::StartOutcome::not_found || colon == std::string_view::npos)
      break;
    rest.remove_prefix(colon + 1);
  }
  return outcome;
}

SearchOutcome search_own_program(std::string_view name, std::string_view own_dir,
                                 std::optional<std::string_view> path_value,
                                 const StartProbe& probe, const platform::PathRules& rules) {
  if (!own_dir.empty() && !name.empty() && !has_directory_part(name)) {
    std::string path(own_dir);
    path += name;
    SearchOutcome outcome = try_candidates(path, probe);
    if (outcome.outcome != platform::StartOutcome::not_found) return outcome;
  }
  return search_program(name, path_value, probe, rules);
}

std::optional<std::string> installation_prefix(std::string_view real_program_path,
                                               const platform::PathRules& rules) {
  const std::optional<std::size_t> last =
      names::find_last_separator(real_program_path, rules.directory_ends);
  if (!last) return std::nullopt;
  // The directory that holds the program, and the one above it.
  const std::string_view dir = real_program_path.substr(0, *last);
  const std::optional<std::size_t> up = names::find_last_separator(dir, rules.directory_ends);
  const std::string_view dir_name = up ? dir.substr(*up + 1) : dir;
  std::string prefix;
  const bool root = dir_name.empty() || dir_name.back() == ':';
  if (root || dir_name == "." || dir_name == "..") {
    // A root has nothing above it; a path that is not written out goes up
    // through "..".
    prefix = std::string(dir);
    prefix += rules.directory_separator;
    if (!root) {
      prefix += "..";
      prefix += rules.directory_separator;
    }
  } else if (up) {
    prefix = std::string(dir.substr(0, *up + 1));
  }
  return prefix;
}

std::string own_programs_dir(std::string_view real_program_path, const platform::PathRules& rules) {
  // Where programs sit beside each other, the directory itself.
  if (rules.own_programs_beside) {
    const std::optional<std::size_t> last =
        names::find_last_separator(real_program_path, rules.directory_ends);
    return last ? std::string(real_program_path.substr(0, *last + 1)) : std::string();
  }
  std::optional<std::string> own = installation_prefix(real_program_path, rules);
  if (!own) return {};
  *own += "libexec";
  *own += rules.directory_separator;
  *own += "vexlo";
  *own += rules.directory_separator;
  return *own;
}

int HostProgramRunner::run(RunMode mode, std::span<const std::string> argv) {
  return start(mode, argv, false);
}

int HostProgramRunner::run_own(std::span<const std::string> argv) {
  return start(RunMode::wait, argv, true);
}

void HostProgramRunner::report_once(const std::string& program, const std::string& line) {
  if (std::find(m_told.begin(), m_told.end(), program) != m_told.end()) return;
  m_told.push_back(program);
  m_console.report(line);
}

int HostProgramRunner::start(RunMode mode, std::span<const std::string> argv, bool own) {
  const std::string purpose = std::exchange(m_purpose, std::string());
  if (mode != RunMode::wait && mode != RunMode::replace) return k_not_started;
  // The terminal goes back to the user's mode once, before the first start
  // attempt, and is taken back after the wait.
  bool handed_over = false;
  std::optional<platform::ChildProcess> child;
  SearchOutcome found;
  int error = 0;
  try {
    const std::string for_what = purpose.empty() ? std::string() : " " + purpose;
    if (const std::optional<std::string> refused = refusal(argv, for_what)) {
      if (!refused->empty()) m_console.report(*refused);
      return k_not_started;
    }
    const std::vector<std::string> args = child_arguments(argv);
    const StartProbe probe = [&](const std::string& path) {
      if (!handed_over) {
        m_console.before_child();
        handed_over = true;
      }
      platform::StartAttempt attempt = platform::start_child(path, args);
      if (attempt.child) child = std::move(attempt.child);
      error = attempt.error;
      return attempt.outcome;
    };
    const std::string_view own_dir = own ? std::string_view(m_own_dir) : std::string_view();
    const std::optional<std::string> path_value = platform::environment_value("PATH");
    found = search_own_program(argv[0], own_dir, path_value, probe, platform::host_path_rules());
    if (found.outcome == platform::StartOutcome::not_found) {
      report_once(argv[0],
                  not_found_line(argv[0], for_what, own_dir, !has_directory_part(argv[0])));
    } else if (found.outcome == platform::StartOutcome::failed) {
      report_once(argv[0], start_failed_line(found.path, for_what, error));
    }
  } catch (const std::bad_alloc&) {
    // Out of memory: nothing more is tried. A started program ends the
    // search, so in practice none is running here.
    found = SearchOutcome{};
    if (child) found.outcome = platform::StartOutcome::started;
  }
  const int result = child ? child->wait() : k_not_started;
  if (handed_over) m_console.after_child();
  if (const std::optional<int> signal = ending_signal(result)) {
    try {
      m_console.report(ended_by_signal_line(argv[0], *signal, platform::signal_text(*signal)));
    } catch (const std::bad_alloc&) {
      // The result tells the run all the same.
    }
  }

  if (mode == RunMode::replace) {
    if (found.outcome == platform::StartOutcome::started) m_console.exit(result & 0xFF);
    if (found.outcome == platform::StartOutcome::failed && found.on_first_attempt)
      m_console.exit(255);
  }
  return result;
}

}  // namespace vexlo
