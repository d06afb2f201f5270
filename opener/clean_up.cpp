#include "opener/clean_up.h"

#include "opener/paths.h"
#include "opener/platform/files.h"

namespace vexlo {

void clean_up_files(const FileList& files, const std::optional<std::string>& work_dir) {
  for (const FileEntry& entry : files) {
    if (!is_due_for_deletion(entry) || !names_a_file(entry.name)) continue;
    delete_file(join_work_path(entry.name, work_dir.value_or(std::string())));
  }
}

}  // namespace vexlo
