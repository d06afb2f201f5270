#pragma once
// Starting the outside programs of a run ("ish", "lha" and the configured
// commands): the command tail with its 126-character limit, the search for
// the program, the two modes and the 16-bit result.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/path_rules.h"
#include "vexlo/host/start_outcome.h"

namespace platform {
class Console;
}  // namespace platform

namespace vexlo {

enum class RunMode : int { wait = 0, replace = 2 };

// Result of a run that never started a program (all 16 bits set).
inline constexpr int k_not_started = -1;
inline constexpr std::size_t k_max_command_tail = 126;

// The arguments after entry 0, each preceded by one blank, with trailing
// line feeds removed; none when that exceeds 126 characters.
std::optional<std::string> build_command_tail(std::span<const std::string> argv);

// The arguments as the started program receives them: the entries after
// entry 0, each one whole, the line feeds that end the last one removed and
// empty ones left out. For arguments without blanks or tabs this is exactly
// the command tail cut at its blanks and tabs; an argument that holds a
// blank (a file name from an archive) still arrives as one argument, so a
// carried name can never add arguments to a command.
std::vector<std::string> child_arguments(std::span<const std::string> argv);

// The signal that ended a program, from its 16-bit result (1 in the high
// byte and 128 + the signal number in the low byte); none for a program
// that exited, one whose end is unknown, and one that never started.
std::optional<int> ending_signal(int result);

// The line for standard error about a program `name` ended by `signal`,
// with the system's name of the signal when it has one.
std::string ended_by_signal_line(std::string_view name, int signal, std::string_view signal_name);

// Tries `path`; the probe of a real run starts the program there.
using StartProbe = std::function<platform::StartOutcome(const std::string& path)>;

struct SearchOutcome {
  platform::StartOutcome outcome = platform::StartOutcome::not_found;
  bool on_first_attempt = false;  // ended on a candidate of the name as passed
  std::string path;               // the candidate the search ended on
};

// The candidates for a name, in order: as given when its last component
// holds a "."; otherwise as given, with ".com", with ".exe".
std::vector<std::string> name_candidates(std::string_view name);

// Searches for `name` as a pure function of the PATH value and the probe:
// a name with "/", "\" or ":" is tried only as given; a bare name only in
// the absolute PATH directories (split at ":"), left to right, never in the
// current directory: empty and relative entries are skipped. Stops at the
// first attempt that is not a not-found failure. An empty name, or a bare
// name with PATH unset or without an absolute entry, tries nothing more
// and ends as not found. `rules` give another host's PATH.
SearchOutcome search_program(std::string_view name, std::optional<std::string_view> path_value,
                             const StartProbe& probe, const platform::PathRules& rules = {});

// Searches for one of the programs installed with vexlo ("ish", "lha"):
// first the candidates of `name` in `own_dir` (a directory ending in a
// separator), then, only when none of them is there, as search_program
// does. An empty `own_dir` goes straight to the PATH search.
SearchOutcome search_own_program(std::string_view name, std::string_view own_dir,
                                 std::optional<std::string_view> path_value,
                                 const StartProbe& probe, const platform::PathRules& rules = {});

// The directory of the programs installed with vexlo, from the directory
// that holds its real executable `real_program_path`: "../libexec/vexlo/"
// from there, written out without the "..". Empty when the path has no
// directory part.
std::string own_programs_dir(std::string_view real_program_path,
                             const platform::PathRules& rules = {});

// The directory above the one that holds the real executable
// `real_program_path`, as the text that an installed file's path within
// the installation goes after ("/usr/" for /usr/bin/vexlo, "" for
// bin/vexlo); none when the path has no directory part.
std::optional<std::string> installation_prefix(std::string_view real_program_path,
                                               const platform::PathRules& rules = {});

// The seam through which the run starts programs; tests put a recording
// fake in its place.
class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs argv[0] with the arguments after it. Returns the exit code in the
  // low 8 bits and how it ended in the high 8 bits (1: ended by a signal,
  // with 128 + the signal number as the code), or k_not_started. The host's
  // runner tells a program ended by a signal on standard error. In replace
  // mode a program that ran ends the process with its exit code, and so does
  // a name with a directory part that exists but cannot be started (255).
  // Running out of memory before the start gives k_not_started.
  virtual int run(RunMode mode, std::span<const std::string> argv) = 0;
  // Runs one of the programs installed with vexlo ("ish", "lha") and waits
  // for it: the same as run() in wait mode, except that the host looks for
  // the program in vexlo's own directory first.
  virtual int run_own(std::span<const std::string> argv) { return run(RunMode::wait, argv); }
  // What the next run() is for, as the line of a program that does not
  // start tells it ("for README.TXT (vexlo.cfg line 3)"); it holds for that
  // one run. Nothing by default.
  virtual void set_purpose(std::string purpose) { (void)purpose; }
};

// The host's runner: a real child process, no shell, the environment handed
// over unchanged, the console's terminal state put back around it. A
// program that cannot be found or started gets one line through
// Console::report, once for each program name (the files after the first
// that it was to open are not told again); a command tail that is too
// long gets one each time, with the way to shorten it. `own_dir` is where
// run_own() looks first (see own_programs_dir); empty: PATH only.
class HostProgramRunner final : public ProgramRunner {
 public:
  explicit HostProgramRunner(platform::Console& console, std::string own_dir = {})
      : m_console(console), m_own_dir(std::move(own_dir)) {}
  int run(RunMode mode, std::span<const std::string> argv) override;
  int run_own(std::span<const std::string> argv) override;
  void set_purpose(std::string purpose) override { m_purpose = std::move(purpose); }

 private:
  int start(RunMode mode, std::span<const std::string> argv, bool own);
  void report_once(const std::string& program, const std::string& line);
  platform::Console& m_console;
  std::string m_own_dir;
  std::string m_purpose;            // of the run under way
  std::vector<std::string> m_told;  // programs whose start failure was told
};

}  // namespace vexlo
