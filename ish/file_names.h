#pragma once
// Names between the outside world and the ISH header: the name a restored
// file may be written under, and the 8.3 fields an encoded file is given.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "ishformat/file_header.h"

namespace ish {

// The name under which a file named `name` by its header is written into
// the output directory: its names::base_name, the part after its last "/"
// or "\" (a second byte 0x5C is no separator), by the rule vexlo names
// carried files with, so that both name the same file. None when that part is
// empty, ".", "..", or still holds a "/" byte (after a lead byte): such a
// name would not stay inside the directory.
std::optional<std::string> output_file_name(std::string_view name);

struct ShortName {
  std::array<unsigned char, k_base_size> base{};
  std::array<unsigned char, k_extension_size> extension{};
};

// How the characters of a name are told apart: Shift-JIS, or, for a name
// of the host that has no Shift-JIS form, UTF-8.
enum class NameBytes { sjis, utf8 };

// The header's name fields for a file called `file_name` (a base name):
// up to 8 bytes before its first "." and up to 3 after it (cut before any
// further "."), never splitting a character of more than one byte, spaces
// turned into "_", both padded with spaces.
ShortName short_name_for(std::string_view file_name, NameBytes bytes = NameBytes::sjis);

// The length of the directory part of the prefix `prefix`: up to and with
// its last "/" or "\" (by the rule of output_file_name), 0 without one.
std::size_t directory_length(std::string_view prefix);

}  // namespace ish
