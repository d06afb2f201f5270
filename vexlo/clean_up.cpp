#include "vexlo/clean_up.h"

#include <algorithm>

#include "names/paths.h"
#include "platform/files.h"
#include "vexlo/run.h"
#include "vexlo/work_path.h"

namespace vexlo {

std::size_t clean_up_files(const FileList& files, const std::optional<std::string>& work_dir,
                           const std::vector<std::string>& kept,
                           const platform::FileNames& file_names) {
  std::size_t deleted = 0;
  std::vector<platform::FileIdentity> kept_files;
  for (const std::string& path : kept) {
    if (auto identity = platform::identity_of(path, true)) kept_files.push_back(*identity);
  }
  for (const FileEntry& entry : files) {
    // Only a file that this run restored is ever deleted.
    if (!entry.restored || !is_due_for_deletion(entry) || !names::names_a_file(entry.name))
      continue;
    const std::string path = work_path(entry.name, work_dir.value_or(""), file_names);
    // The name itself, not a link's target, is what a deletion removes.
    const auto identity = platform::identity_of(path, false);
    if (!identity || std::find(kept_files.begin(), kept_files.end(), *identity) != kept_files.end())
      continue;
    if (platform::delete_file(path)) ++deleted;
  }
  return deleted;
}

std::size_t clean_up(Run& run) {
  return clean_up_files(run.file_list, run.work_dir, run.protected_files, run.file_names());
}

}  // namespace vexlo
