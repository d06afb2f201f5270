#pragma once
// Completing a file name typed on the command line with a default extension.

#include <optional>
#include <string>
#include <string_view>

namespace qorvet {

// Returns the file name to open for `name`:
// - `name` unchanged when its last "." (searched over the whole name,
//   directory part included) is followed by at least one byte: any
//   extension is taken as typed, and so is a name such as "../data/demo"
//   whose only dots lie in a directory;
// - `name` + "." + `extension` when it holds no "." at all;
// - `name` + `extension` when its last "." is its final byte: the name is
//   completed like one without an extension, reusing that dot, so "demo."
//   opens "demo.ray" rather than "demo..ray".
// `name` itself is never changed. Returns nullopt when memory for the
// result cannot be had.
std::optional<std::string> add_default_extension(std::string_view name, std::string_view extension);

}  // namespace qorvet
