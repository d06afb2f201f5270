#include "ish/file_names.h"

#include <cstddef>

#include "names/paths.h"
#include "names/sjis.h"

namespace ish {

namespace {

// Copies whole characters of `text` into `field`, at most field.size()
// bytes, spaces as "_"; the rest of the field becomes spaces.
template <std::size_t N>
void fill_field(std::array<unsigned char, N>& field, std::string_view text) {
  field.fill(' ');
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = names::is_lead_byte(static_cast<unsigned char>(text[pos])) ? 2 : 1;
    if (pos + length > N || pos + length > text.size()) break;
    for (std::size_t i = 0; i < length; ++i) {
      const char c = text[pos + i];
      field[pos + i] = static_cast<unsigned char>(c == ' ' ? '_' : c);
    }
    pos += length;
  }
}

}  // namespace

std::optional<std::string> output_file_name(std::string_view name) {
  const std::string_view base = names::base_name(name);
  if (base.empty() || base == "." || base == "..") return std::nullopt;
  if (base.find('/') != std::string_view::npos || base.find('\0') != std::string_view::npos)
    return std::nullopt;
  return std::string(base);
}

ShortName short_name_for(std::string_view file_name) {
  ShortName result;
  const std::size_t dot = file_name.find('.');
  fill_field(result.base, file_name.substr(0, dot));
  std::string_view extension;
  if (dot != std::string_view::npos) {
    extension = file_name.substr(dot + 1);
    extension = extension.substr(0, extension.find('.'));
  }
  fill_field(result.extension, extension);
  return result;
}

std::size_t directory_length(std::string_view prefix) {
  const auto separator = names::find_last_separator(prefix);
  return separator ? *separator + 1 : 0;
}

}  // namespace ish
