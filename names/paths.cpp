#include "names/paths.h"

#include "names/sjis.h"

namespace names {

std::optional<std::size_t> find_last_separator(std::string_view path, std::string_view separators) {
  const std::optional<std::size_t> one_byte = find_last_of(path, separators);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return one_byte;
  return one_byte && *one_byte > slash ? *one_byte : slash;
}

std::string replace_extension(std::string_view path, std::string_view extension) {
  const auto separator = find_last_separator(path);
  const std::size_t component = separator ? *separator + 1 : 0;
  std::string result(path);
  if (const auto dot = find_last_of(path.substr(component), ".")) result.resize(component + *dot);
  result += '.';
  result += extension;
  return result;
}

std::string strip_extension(std::string_view name) {
  const auto dot = find_last_of(name, ".");
  return std::string(dot ? name.substr(0, *dot) : name);
}

std::string extension_of(std::string_view name) {
  const auto dot = find_last_of(name, ".");
  if (!dot) return {};
  return std::string(name.substr(*dot + 1, 9));
}

bool extension_begins_with(std::string_view name, std::string_view prefix) {
  return lower_cased(extension_of(name)).starts_with(prefix);
}

std::string_view base_name(std::string_view name) {
  const auto separator = find_last_separator(name);
  return separator ? name.substr(*separator + 1) : name;
}

std::string join_work_path(std::string_view name, std::string_view directory) {
  const std::string_view base = base_name(name);
  std::string path(directory);
  if (directory.empty() && base.starts_with('-')) path = "./";
  path += base;
  return path;
}

std::string work_prefix(std::string_view argument, bool names_directory, char separator) {
  std::string prefix(argument);
  if (!names_directory || prefix.empty()) return prefix;
  // A second byte 0x5C of a Shift-JIS character is no "\".
  const auto last = find_last_separator(prefix);
  if (!last || *last + 1 != prefix.size()) prefix += separator;
  return prefix;
}

bool names_a_file(std::string_view name) {
  const std::string_view base = base_name(name);
  return !base.empty() && base != "." && base != "..";
}

}  // namespace names
