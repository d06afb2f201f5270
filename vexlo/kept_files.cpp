#include "vexlo/kept_files.h"

namespace vexlo {

std::string shown_directory(std::string_view directory) {
  return directory.empty() ? std::string("the current directory") : std::string(directory);
}

std::string already_there_line(const KeptFiles& kept, std::string_view directory) {
  const std::size_t count = kept.already_there.size();
  if (count == 0) return {};
  std::string line = std::to_string(count) +
                     (count == 1 ? " file was already in " : " files were already in ") +
                     shown_directory(directory) + (count == 1 ? " and was kept" : " and were kept");
  std::vector<std::string_view> archives;
  for (const KeptFiles::Archive& archive : kept.archives) {
    if (archive.for_files_there) archives.push_back(archive.name);
  }
  if (!archives.empty()) {
    line += " (and ";
    for (std::size_t i = 0; i < archives.size(); ++i) {
      if (i > 0) line += i + 1 == archives.size() ? " and " : ", ";
      line += archives[i];
    }
    line += archives.size() == 1 ? " with them: it was not fully extracted)"
                                 : " with them: they were not fully extracted)";
  }
  return line + "; use an empty work directory";
}

}  // namespace vexlo
