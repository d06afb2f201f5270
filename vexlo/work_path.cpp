#include "vexlo/work_path.h"

#include "names/paths.h"

namespace vexlo {

std::string work_path(std::string_view name, std::string_view work_dir,
                      const platform::FileNames& file_names) {
  // The host's form of a base name holds no separator of its own, so the
  // join takes it whole.
  return names::join_work_path(file_names.on_disk(names::base_name(name)), work_dir);
}

}  // namespace vexlo
