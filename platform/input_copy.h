#pragma once
// A private copy of standard input in a temporary file: for a run that
// reads its input more than once and hands it to another program by name
// (a log given as "-"). Only the user who runs the program may read it,
// and it is removed on every way out of the process: a normal exit, the
// host console's exit, and the signals the host console ends the process
// for.

#include <optional>
#include <string>

namespace platform {

// Copies all of standard input into a new file in the system's temporary
// directory; its path, or none with `error` set to the system's reason
// (nothing is left behind then). One copy per process.
std::optional<std::string> copy_standard_input(std::string& error);

// Removes the copy now; nothing when there is none. Async-signal-safe on
// POSIX, so that the console's signal handling may call it.
void remove_input_copy();

}  // namespace platform
