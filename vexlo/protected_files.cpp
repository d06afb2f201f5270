#include "vexlo/protected_files.h"

#include <iterator>

#include "names/paths.h"
#include "vexlo/run_program.h"

namespace vexlo {

namespace {

void add_programs(std::vector<std::string>& paths, std::string_view directory,
                  std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    std::string path(directory);
    path += name;
    std::vector<std::string> candidates = name_candidates(path);
    paths.insert(paths.end(), std::make_move_iterator(candidates.begin()),
                 std::make_move_iterator(candidates.end()));
  }
}

}  // namespace

std::vector<std::string> protected_paths(std::string_view log, std::string_view configuration,
                                         std::string_view program_path, std::string_view own_dir,
                                         std::string_view directory_ends) {
  std::vector<std::string> paths{std::string(log), std::string(configuration),
                                 std::string(program_path)};
  // A program path without a directory part tells nothing of where its
  // companions are.
  if (const auto last = names::find_last_separator(program_path, directory_ends)) {
    add_programs(paths, program_path.substr(0, *last + 1), {"ish", "lha", "qorvet"});
  }
  if (!own_dir.empty()) add_programs(paths, own_dir, {"ish", "lha"});
  return paths;
}

}  // namespace vexlo
