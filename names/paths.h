#pragma once
// File names and paths of a run. Every operation returns a new text and is
// Shift-JIS aware: a second byte that looks like "\" or "." is never taken
// for one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace names {

// Both separators count on this host: a name from a log or an archive may
// use either, and neither may lead outside the work directory.
inline constexpr std::string_view k_path_separators = "/\\";

// Position of the last path separator of `path`: "/" at any byte, because
// the host takes every 0x2F byte for one, even right after a Shift-JIS first
// byte (where no real second byte ever is 0x2F); every other character of
// `separators` only where it stands as a one-byte character, so a second
// byte 0x5C is never taken for "\".
std::optional<std::size_t> find_last_separator(std::string_view path,
                                               std::string_view separators = k_path_separators);

// `path` with the extension of its last component replaced by `extension`
// (".cfg" beside the program: /opt/vexlo/vexlo -> /opt/vexlo/vexlo.cfg).
std::string replace_extension(std::string_view path, std::string_view extension);

// `name` cut at its last "." (also one in a directory part); unchanged
// without one.
std::string strip_extension(std::string_view name);

// The text after the last "." of `name`, at most 9 bytes; empty without one.
std::string extension_of(std::string_view name);

// Whether the lower-cased extension of `name` begins with `prefix` (so
// "vxl" fits VXL and Vxlx, but not VX): how instruction files and archives
// are told among the carried files.
bool extension_begins_with(std::string_view name, std::string_view prefix);

// The part of `name` after its last "/" or "\" (all of it without one).
std::string_view base_name(std::string_view name);

// `directory` immediately followed by the base name of `name`: the directory
// is a plain prefix and carries its own trailing separator. Without a
// directory, a base name that begins with "-" is written "./-..." so that a
// command handed the path never takes it for an option.
std::string join_work_path(std::string_view name, std::string_view directory);

// The work-directory prefix for the command-line argument `argument`:
// the argument as it is, with `separator` (the host's: "/", or "\" on
// Windows, where a command such as "cmd /c type" would take "/A.TXT" for
// an option) appended when it names an existing directory
// (`names_directory`) and does not end in "/" or "\" already, so that
// "work" puts the files inside the directory, not beside it.
std::string work_prefix(std::string_view argument, bool names_directory, char separator = '/');

// False for a base name that names no file: empty, "." or "..".
bool names_a_file(std::string_view name);

}  // namespace names
