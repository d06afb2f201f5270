#include "qorvet/default_extension.h"

#include <new>

namespace qorvet {

std::optional<std::string> add_default_extension(std::string_view name,
                                                 std::string_view extension) {
  // A plain byte search is enough for Shift-JIS names: "." (0x2E) is never
  // the second byte of a two-byte character.
  const std::size_t dot = name.rfind('.');
  try {
    if (dot != std::string_view::npos && dot + 1 < name.size()) return std::string(name);
    std::string completed;
    completed.reserve(name.size() + 1 + extension.size());
    completed.append(name);
    if (dot == std::string_view::npos) completed.push_back('.');
    completed.append(extension);
    return completed;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace qorvet
