#include "ish/file_names.h"

#include <algorithm>
#include <cstddef>

namespace ish {

namespace {

constexpr bool is_sjis_lead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Copies whole characters of `text` into `field`, at most field.size()
// bytes, spaces as "_"; the rest of the field becomes spaces.
template <std::size_t N>
void fill_field(std::array<unsigned char, N>& field, std::string_view text) {
  field.fill(' ');
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = is_sjis_lead(static_cast<unsigned char>(text[pos])) ? 2 : 1;
    if (pos + length > N || pos + length > text.size()) break;
    for (std::size_t i = 0; i < length; ++i) {
      const char c = text[pos + i];
      field[pos + i] = static_cast<unsigned char>(c == ' ' ? '_' : c);
    }
    pos += length;
  }
}

// Position of the last separator: a "/" at any byte, since the host takes
// every 0x2F byte for one, also right after a Shift-JIS first byte; a "\"
// only where it stands as a one-byte character (0x5C is a common second
// byte). vexlo forms its paths by the same rule, so both name the same file.
std::optional<std::size_t> last_separator(std::string_view name) {
  std::optional<std::size_t> found;
  std::size_t pos = 0;
  while (pos < name.size()) {
    const auto c = static_cast<unsigned char>(name[pos]);
    if (c == '/' || c == '\\') {
      found = pos;
      ++pos;
      continue;
    }
    if (is_sjis_lead(c)) {
      if (pos + 1 >= name.size()) break;  // an incomplete last character ends the name
      if (name[pos + 1] == '/') found = pos + 1;
      pos += 2;
      continue;
    }
    ++pos;
  }
  return found;
}

}  // namespace

std::optional<std::string> output_file_name(std::string_view name) {
  const auto separator = last_separator(name);
  const std::string_view base = separator ? name.substr(*separator + 1) : name;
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

std::string directory_prefix(std::string_view argument, bool names_directory, char separator) {
  std::string prefix(argument);
  if (!names_directory || prefix.empty()) return prefix;
  const auto last = last_separator(prefix);
  if (!last || *last + 1 != prefix.size()) prefix += separator;
  return prefix;
}

std::string_view path_base_name(std::string_view path) {
  const auto separator = last_separator(path);
  return separator ? path.substr(*separator + 1) : path;
}

}  // namespace ish
