#pragma once
// The whole run of qorvet: banner, usage line or check line, and the
// listing of one ray file.

#include <span>

#include "qorvet/console.h"
#include "qorvet/ray_file.h"

namespace qorvet {

inline constexpr int k_exit_listed = 0;   // every record was listed
inline constexpr int k_exit_usage = 0;    // no file name was given
inline constexpr int k_exit_failure = 1;  // cannot open, no memory, file cut short
inline constexpr int k_exit_info = 0;     // --help or --version

// Runs qorvet with the command line `args` (args[0] is the program's own
// path; only args[1] is used, further arguments are ignored) and returns
// the exit status. "--help" or "--version" as the only argument prints that
// text alone; "./--help" names a file. All text goes to `console`; `files` opens the ray file.
int run_qorvet(std::span<const char* const> args, RayFiles& files, Console& console);

}  // namespace qorvet
