#include "platform/host_names.h"
#include "platform/sjis_utf8.h"

namespace platform {

std::string FileNames::on_disk(std::string_view name) const {
  if (!m_utf8) return std::string(name);
  return console_text::sjis_name_to_utf8(name).value_or(std::string(name));
}

std::string FileNames::carried(std::string_view name) const {
  if (!m_utf8) return std::string(name);
  // A name that kept its bytes on disk is no UTF-8 of its own.
  return console_text::utf8_to_sjis(name).value_or(std::string(name));
}

const FileNames& host_file_names() {
  static const FileNames names(console_text::locale_is_utf8());
  return names;
}

std::string host_file_name(std::string_view name) { return host_file_names().on_disk(name); }

}  // namespace platform
