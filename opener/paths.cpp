#include "opener/paths.h"

#include "opener/sjis.h"

namespace vexlo {

std::string replace_extension(std::string_view path, std::string_view extension) {
  const auto separator = find_last_of(path, k_path_separators);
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

std::string_view base_name(std::string_view name) {
  const auto separator = find_last_of(name, k_path_separators);
  return separator ? name.substr(*separator + 1) : name;
}

std::string join_work_path(std::string_view name, std::string_view directory) {
  std::string path(directory);
  path += base_name(name);
  return path;
}

bool names_a_file(std::string_view name) {
  const std::string_view base = base_name(name);
  return !base.empty() && base != "." && base != "..";
}

}  // namespace vexlo
