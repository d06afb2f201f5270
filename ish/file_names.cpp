#include "ish/file_names.h"

#include <cstddef>

#include "names/paths.h"
#include "names/sjis.h"

namespace ish {

namespace {

// The length of the character that begins `text` (not empty): a UTF-8
// lead byte counts the continuation bytes after it.
std::size_t character_length(std::string_view text, NameBytes bytes) {
  const auto first = static_cast<unsigned char>(text[0]);
  if (bytes == NameBytes::sjis) return names::is_lead_byte(first) ? 2 : 1;
  std::size_t length = 1;
  if (first >= 0xC0) {
    while (length < 4 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
      ++length;
  }
  return length;
}

// Copies whole characters of `text` into `field`, at most field.size()
// bytes, spaces as "_"; the rest of the field becomes spaces.
template <std::size_t N>
void fill_field(std::array<unsigned char, N>& field, std::string_view text, NameBytes bytes) {
  field.fill(' ');
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = character_length(text.substr(pos), bytes);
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

ShortName short_name_for(std::string_view file_name, NameBytes bytes) {
  ShortName result;
  const std::size_t dot = file_name.find('.');
  fill_field(result.base, file_name.substr(0, dot), bytes);
  std::string_view extension;
  if (dot != std::string_view::npos) {
    extension = file_name.substr(dot + 1);
    extension = extension.substr(0, extension.find('.'));
  }
  fill_field(result.extension, extension, bytes);
  return result;
}

std::size_t directory_length(std::string_view prefix) {
  const auto separator = names::find_last_separator(prefix);
  return separator ? *separator + 1 : 0;
}

}  // namespace ish
