#include "platform/host_names.h"

namespace platform {

// Names stay Shift-JIS bytes: the file functions make wide names of them.
std::string FileNames::on_disk(std::string_view name) const { return std::string(name); }

std::string FileNames::carried(std::string_view name) const { return std::string(name); }

const FileNames& host_file_names() {
  static const FileNames names;
  return names;
}

std::string host_file_name(std::string_view name) { return std::string(name); }

}  // namespace platform
