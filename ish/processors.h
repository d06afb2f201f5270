#pragma once
// How many processors this process may run on.

namespace platform {

// The processors this process may run on, as the host tells (0 when it
// cannot).
unsigned allowed_processors();

}  // namespace platform
