#pragma once
// `vexlo --list LOG [WORKDIR]`: what a run of LOG would do, without doing
// any of it. The log's header lines are read as a run reads them, and the
// rules of the configuration that a run would read; for every file they
// carry one line tells its name and size, the rule and the command that
// would handle it, and its pause, key and deletion policy. An archive that
// is in the work directory already has its members listed under it, as a
// run's member walk reads them. Nothing is started, written or deleted.

#include <span>
#include <string>

namespace vexlo {

struct Host;

// Whether the command line asks for the listing: "--list" as the first
// argument, with at most two arguments after it.
bool is_list_request(std::span<const std::string> args);

// Lists for `args` ("vexlo", "--list", LOG [, WORKDIR]) on standard output.
// Returns the exit status: 0 when the log could be read, 0x40 (a file that
// did not open) when it could not, with its reason on standard error; 0
// after the usage line for "--list" without a log.
int list_log(std::span<const std::string> args, Host& host);

}  // namespace vexlo
