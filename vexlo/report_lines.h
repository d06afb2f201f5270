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
std::string left_out(std::string_view member, std::string_view archive);
std::string archive_kept(std::string_view archive);
// `program` ("ish" or "lha") was not started because `name` would land on
// the log, the configuration or the program itself.
std::string refused(std::string_view program, std::string_view name);

}  // namespace vexlo::report
