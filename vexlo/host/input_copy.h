#pragma once
// A private copy of standard input in a temporary file: for a run that
// reads its input more than once and hands it to another program by name
// (a log given as "-"). Only the user who runs the program may read it,
// and nothing of it is left however the process ends: on POSIX the file
// has no name at all (read through its descriptor, /dev/fd/N), so even a
// process killed outright leaves nothing; on Windows it is deleted when
// its last handle closes, which the system does for a process that ends
// in any way, and removed at a normal exit, at the host console's exit
// and at every console event that ends the process.

#include <string>

#include "platform/result.h"

namespace platform {

// Copies all of standard input into a new file in the system's temporary
// directory; the path to read it by, or the system's reason why not
// (nothing is left behind then). One copy per process.
Result<std::string> copy_standard_input();

// Removes the copy now; nothing when there is none. Async-signal-safe on
// POSIX, so that the console's signal handling may call it.
void remove_input_copy();

// While one of these lives, the programs started get the copy too (its
// descriptor stays open across their start); at every other time the copy
// stays vexlo's own, and a configured command never holds it. No effect
// where there is no copy, or where the copy is read by a name.
class InputCopyShared {
 public:
  InputCopyShared();
  ~InputCopyShared();
  InputCopyShared(const InputCopyShared&) = delete;
  InputCopyShared& operator=(const InputCopyShared&) = delete;
};

}  // namespace platform
