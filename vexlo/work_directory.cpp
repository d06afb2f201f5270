#include "vexlo/work_directory.h"

#include "names/paths.h"
#include "platform/files.h"
#include "platform/path_rules.h"
#include "vexlo/host/console.h"
#include "vexlo/work_guard.h"

namespace vexlo {

namespace {

bool ends_in_separator(std::string_view argument, std::string_view separators) {
  const std::string all = "/" + std::string(separators);
  const std::optional<std::size_t> last = names::find_last_separator(argument, all);
  return last && *last + 1 == argument.size();
}

}  // namespace

WorkDirectoryNeed work_directory_need(std::string_view argument, bool names_directory,
                                      std::string_view separators) {
  if (names_directory || argument.empty()) return WorkDirectoryNeed::none;
  return ends_in_separator(argument, separators) ? WorkDirectoryNeed::make
                                                 : WorkDirectoryNeed::prefix;
}

bool prepare_work_directory(const std::optional<std::string>& argument,
                            const std::optional<std::string>& work_dir, std::string_view separators,
                            platform::Console& console) {
  if (argument) {
    const bool is_directory = platform::is_directory(*argument);
    switch (work_directory_need(*argument, is_directory, separators)) {
      case WorkDirectoryNeed::none:
        break;
      case WorkDirectoryNeed::make:
        if (const platform::Result<void> made = platform::make_directories(*argument); !made) {
          console.report("cannot make the work directory " + *argument + ": " + made.error());
          return false;
        }
        break;
      case WorkDirectoryNeed::prefix:
        console.report(*argument + " names no directory: it is put in front of each file name (" +
                       *argument + "README.TXT); give " + *argument +
                       platform::host_path_rules().directory_separator +
                       " to have the files in a directory of that name");
        break;
    }
  }
  const std::string directory = work_place(work_dir, separators).directory;
  if (const platform::Result<void> writable = platform::writable_directory(directory); !writable) {
    console.report("no file can be written into " +
                   (directory.empty() ? std::string("the current directory") : directory) + ": " +
                   writable.error());
  }
  return true;
}

}  // namespace vexlo
