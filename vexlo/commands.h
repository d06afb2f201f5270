#pragma once
// The commands stage: for every file of the run's list in order, the
// command its rule gives (command_select.h) is run, in wait mode or in
// vexlo's place as the rule's options say; after a success the file's
// pause or the key wait. A Ctrl-C key typed meanwhile ends the run.

namespace vexlo {

struct Run;

// Runs the commands of the run's files. A command that succeeds clears
// RS_NO_SUCCESS; a failed one is counted for the summary. On a terminal a
// line on standard error before each command tells which file and which
// rule it is for. False when a Ctrl-C key ended the stage. May throw
// std::bad_alloc.
bool run_commands(Run& run);

}  // namespace vexlo
