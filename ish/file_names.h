#pragma once
// Names between the outside world and the ISH header: the name a restored
// file may be written under, and the 8.3 fields an encoded file is given.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "ish/file_header.h"

namespace ish {

// The name under which a file named `name` by its header is written into
// the output directory: the part after its last "/" or "\" (Shift-JIS
// aware: a second byte 0x5C is no separator), so that it names the same
// file as the host's own rule for carried names. None when that part is
// empty, ".", "..", or still holds a "/" byte (after a lead byte): such a
// name would not stay inside the directory.
std::optional<std::string> output_file_name(std::string_view name);

struct ShortName {
  std::array<unsigned char, k_base_size> base{};
  std::array<unsigned char, k_extension_size> extension{};
};

// The header's name fields for a file called `file_name` (a base name):
// up to 8 bytes before its first "." and up to 3 after it (cut before any
// further "."), never splitting a two-byte character, spaces turned into
// "_", both padded with spaces.
ShortName short_name_for(std::string_view file_name);

// The prefix that the directory argument `argument` of vexlo's form
// stands for: the argument as it is, with "/" appended when it names an
// existing directory (`names_directory`) and does not end in "/" or "\"
// already (a second byte 0x5C of a two-byte character is no "\"), so that
// "work" puts the files inside the directory, not beside it.
// `separator` is the one appended: the host's.
std::string directory_prefix(std::string_view argument, bool names_directory, char separator = '/');

// The part of `path` after its last "/" or "\" (by the same rule as
// output_file_name), so that the name an encoded file gets in its header is
// the file's own name, never a directory part of the path it was given by,
// whichever separator that path was written with.
std::string_view path_base_name(std::string_view path);

}  // namespace ish
