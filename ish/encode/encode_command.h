#pragma once
// Encoding files: their ISH text on standard output, or one file split into
// volume files beside it.

#include "ish/command_line.h"
#include "ish/host.h"

namespace ish {

// 0 when every file was encoded (and every volume written), 1 otherwise.
int run_encode(const EncodeRequest& request, Host& host);

// The name of volume `volume` of the file at `path`: the path without the
// extension of its last component, then ".i01", ".i02", ...
std::string volume_file_name(std::string_view path, std::uint32_t volume);

}  // namespace ish
