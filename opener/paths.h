#pragma once
// File names and paths of a run. Every operation returns a new text and is
// Shift-JIS aware: a second byte that looks like "\" or "." is never taken
// for one.

#include <string>
#include <string_view>

namespace vexlo {

// Both separators count on this host: a name from a log or an archive may
// use either, and neither may lead outside the work directory.
inline constexpr std::string_view k_path_separators = "/\\";

// `path` with the extension of its last component replaced by `extension`
// (".cfg" beside the program: /opt/vexlo/vexlo -> /opt/vexlo/vexlo.cfg).
std::string replace_extension(std::string_view path, std::string_view extension);

// `name` cut at its last "." (also one in a directory part); unchanged
// without one.
std::string strip_extension(std::string_view name);

// The text after the last "." of `name`, at most 9 bytes; empty without one.
std::string extension_of(std::string_view name);

// The part of `name` after its last "/" or "\" (all of it without one).
std::string_view base_name(std::string_view name);

// `directory` immediately followed by the base name of `name`: the directory
// is a plain prefix and carries its own trailing separator.
std::string join_work_path(std::string_view name, std::string_view directory);

// False for a base name that names no file: empty, "." or "..".
bool names_a_file(std::string_view name);

}  // namespace vexlo
