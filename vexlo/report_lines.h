#pragma once
// The lines on standard error (after "vexlo: ") for the troubles of the
// extraction that standard output does not explain. Names are the bytes
// the log or the archive gave.

#include <string>
#include <string_view>

namespace vexlo::report {

// `why`: the system's reason.
std::string log_not_opened(std::string_view log, std::string_view why);
std::string not_restored(std::string_view name);
// An instruction file's name that fits several restored files, which
// differ only in the case of their letters.
std::string ambiguous(std::string_view name);
// The list of the instruction file `earlier` was dropped because the one
// after it, `later`, could not be read (`restored`: it was this run's but
// did not open).
std::string list_dropped(std::string_view earlier, std::string_view later, bool restored);
// `name` lands on the name on disk of `first`, a file named before it.
std::string collision(std::string_view name, std::string_view first);
// The instruction file `name` holds more than `limit` entries: only the
// first `limit` are used.
std::string instructions_capped(std::string_view name, std::size_t limit);
std::string left_out(std::string_view member, std::string_view archive);
std::string archive_kept(std::string_view archive);
// `program` ("ish" or "lha") was not started because `name` would land on
// a protected file (see protected_files.h).
std::string refused(std::string_view program, std::string_view name);

}  // namespace vexlo::report
