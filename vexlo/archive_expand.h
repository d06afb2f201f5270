#pragma once
// LZH archives among the carried files: each archive that this run
// restored has its member names read from its member headers, is extracted
// with "lha", and its members take its place in the file list. The archive
// file is deleted only when nothing is lost: lha's result was 0 and every
// member with a name of its own was written by that run of lha.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/host_names.h"
#include "vexlo/file_entry.h"

namespace platform {
class RandomAccessFile;
}  // namespace platform

namespace vexlo {

class ProgramRunner;
struct Run;

// The file members of the open archive as entries, in archive order. The
// walk ends at the end mark or where a header cannot be read; the members
// before that count either way. May throw std::bad_alloc.
FileList archive_members(const platform::RandomAccessFile& file);

// Runs "lha e ARCHIVE [DIR]", ARCHIVE as `file_names` writes it; true when
// the result is not 0.
bool run_archiver(const FileEntry& archive, const std::optional<std::string>& work_dir,
                  ProgramRunner& runner,
                  const platform::FileNames& file_names = platform::FileNames());

// Lists one archive's file members in archive order, then extracts it
// into the run's work directory. An archive that cannot be opened sets
// RS_OPEN_FAILED and gives no member; lha is not started for it. A member
// whose path is a protected file keeps lha from starting: RS_TOOL_FAILED,
// reported, the archive kept, and the members listed all the same, each
// marked withheld. A failed lha or a member it did not write sets
// RS_TOOL_FAILED and keeps the archive (each reported). Memory running out
// sets RS_NO_MEMORY and gives no member; the archive stays (and the stage
// goes on with the next archive).
FileList read_archive_members(Run& run, const FileEntry& archive);

// Replaces every entry of the run's file list whose lower-cased extension
// begins with "lzh" by its members; an archive that was not restored in
// this run is left alone (not read, not extracted, not deleted). An
// archive that yields no member stays and is reported by its name and
// "ファイルがありません(;_;)". Returns the new count, grown from `count`.
// May throw std::bad_alloc.
std::size_t expand_archives(Run& run, std::size_t count);

}  // namespace vexlo
