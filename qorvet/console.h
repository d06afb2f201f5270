#pragma once
// Where qorvet's text goes: every line, error messages included, is
// written to standard output; a reason that standard output does not give
// goes to standard error, "qorvet: " in front. The interface is the one
// every program's console has (platform/output_console.h).

#include "platform/output_console.h"

namespace qorvet {

using Console = platform::OutputConsole;

// Standard output and standard error of the process, unbuffered: nothing
// is left to flush when the program ends but a character cut in half,
// which shows as U+FFFD at the end.
Console& host_console();

}  // namespace qorvet
