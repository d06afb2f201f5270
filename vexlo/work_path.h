#pragma once
// Where the file of a carried name is: the work-directory prefix followed
// by the name's base name as the host writes it on its disk. Every rule of
// the name works on its Shift-JIS bytes; only this path, handed to a
// program or to the file system, is in the host's form.

#include <string>
#include <string_view>

#include "platform/host_names.h"

namespace vexlo {

// join_work_path of `name` and `work_dir` ("" the current directory),
// with the base name as `file_names` writes it on disk.
std::string work_path(std::string_view name, std::string_view work_dir,
                      const platform::FileNames& file_names);

}  // namespace vexlo
