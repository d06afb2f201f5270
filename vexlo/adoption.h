#pragma once
// The adoption stage: the list of an instruction file takes the place of
// the run's file list, the second section of rules that of the first, and
// the pause is calibrated for the waits the instruction file gives.

namespace vexlo {

struct Run;

// When an instruction file gave a list, makes it the run's file list. An
// instruction file names files of the work directory in any case, as DOS
// takes them; only those that this run restored are acted on, so a log
// cannot make the run open and delete a file that was there before. A
// name that fits one restored file takes that file's name; one that fits
// none sets RS_TOOL_FAILED, and it and a name that fits several are told
// on standard error. Then the second section of rules, when there is one,
// becomes the active one. Always true (the run goes on). May throw
// std::bad_alloc.
bool adopt_instructions(Run& run);

}  // namespace vexlo
