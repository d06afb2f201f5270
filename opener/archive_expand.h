#pragma once
// LZH archives among the carried files: each is extracted with "lha", its
// member names are read from its member headers, the archive is deleted and
// its members take its place in the file list.

#include <cstddef>
#include <optional>
#include <string>

#include "opener/file_entry.h"
#include "opener/run_status.h"

namespace vexlo {

class Console;
class ProgramRunner;

// Runs "lha e ARCHIVE [DIR]"; true when the result is not 0.
bool run_archiver(const FileEntry& archive, const std::optional<std::string>& work_dir,
                  ProgramRunner& runner);

// Extracts one archive and lists its file members in archive order; the
// archive file is deleted once read. An archive that cannot be opened sets
// RS_OPEN_FAILED and gives no member (the file stays).
FileList read_archive_members(const FileEntry& archive, const std::optional<std::string>& work_dir,
                              ProgramRunner& runner, RunStatus& status);

// Replaces every entry whose lower-cased extension begins with "lzh" by its
// members; an archive that yields none stays and is reported by its name and
// "ファイルがありません(;_;)". Returns the new count.
std::size_t expand_archives(FileList& files, std::size_t count,
                            const std::optional<std::string>& work_dir, ProgramRunner& runner,
                            Console& console, RunStatus& status);

}  // namespace vexlo
