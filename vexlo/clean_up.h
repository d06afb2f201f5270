#pragma once
// The last stage of a run: deleting the files whose command succeeded under
// a deleting rule.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_names.h"
#include "vexlo/file_entry.h"

namespace vexlo {

struct Run;

// Deletes, for every entry due for deletion whose file this run restored, the work directory
// followed by the entry's base name. Entries whose name names no file, and entries whose command
// never ran, are left alone, and so are the files of `kept` (the protected files, see
// protected_files.h), whatever a carried name says. A deletion that fails is silent. Returns the
// number of files deleted.
// The files are deleted under their names as `file_names` writes them.
std::size_t clean_up_files(const FileList& files, const std::optional<std::string>& work_dir,
                           const std::vector<std::string>& kept = {},
                           const platform::FileNames& file_names = platform::FileNames());

// The stage: clean_up_files over the run's files in its work directory,
// the run's protected files kept. Returns the number of files deleted.
std::size_t clean_up(Run& run);

}  // namespace vexlo
