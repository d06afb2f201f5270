#pragma once
// The work directory before the decoder runs: one given with its trailing
// separator that does not exist yet is made, with the directories above it
// (as `mkdir -p` makes them); a work directory that names no
// directory is a plain prefix of every file name, and the user is told so;
// and a directory that takes no files is named with the system's reason.

#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Console;
}  // namespace platform

namespace vexlo {

// What the command-line argument `argument` asks of the work directory:
// nothing, to be made (it ends in "/" or one of `separators` and there is
// no directory of that name), or to be told as a name prefix (it names no
// directory and ends in no separator).
enum class WorkDirectoryNeed { none, make, prefix };
WorkDirectoryNeed work_directory_need(std::string_view argument, bool names_directory,
                                      std::string_view separators);

// Makes or tells what `argument` needs (none: no work directory, the
// current one), then checks that files can be made where the prefix
// `work_dir` puts them; each trouble is one line on standard error. False
// when a work directory that was to be made could not be: the run then
// stops before the decoder starts. Otherwise the run goes on, and the
// decoder reports what it could not write.
bool prepare_work_directory(const std::optional<std::string>& argument,
                            const std::optional<std::string>& work_dir, std::string_view separators,
                            platform::Console& console);

}  // namespace vexlo
