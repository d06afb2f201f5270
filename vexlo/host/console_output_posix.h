#pragma once
// Standard output of the host console, held in one fixed buffer that a
// signal handler may write out: whatever way the process ends, the bytes
// written before reach standard output. Only one host console uses it.

#include <cstddef>
#include <string_view>

namespace platform::console_output {

// Output is written out once this much has gathered, or at a flush.
inline constexpr std::size_t k_chunk = 4096;

// Appends as much of `bytes` as there is room for and returns the rest,
// which needs a flush first. Never allocates.
std::string_view append(std::string_view bytes);
std::size_t pending();

// Whether a lead byte of a converted character is held back (then an end
// by a signal shows U+FFFD for it).
void set_lead_held(bool held);

// Writes out everything pending. A signal that arrives meanwhile and would
// end the process is held until the write is done (none of it is written
// twice or lost); its number is returned, 0 when none came, and the caller
// ends the process for it.
int flush();

// For signal handlers, async-signal-safe. True when a flush is under way:
// the signal is recorded for it, and the handler must return at once.
bool defer_during_flush(int sig);
// Writes out everything pending, and U+FFFD for a held lead byte.
void write_out_from_handler();

}  // namespace platform::console_output
