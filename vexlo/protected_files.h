#pragma once
// The files that nothing a run writes or deletes may land on, whatever a
// log or an archive names: the log, the configuration, vexlo itself, and
// the programs that come with it.

#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

// The paths of the protected files: `log`, `configuration` and
// `program_path`; "ish", "lha" and "qorvet" beside the program (the
// directory of `program_path`, up to its last character of
// `directory_ends`); and "ish" and "lha" in `own_dir`, the directory the
// run starts them from (empty: none). Each program under every name its
// search tries (as given, ".com", ".exe"), so a Windows directory is
// covered as well as a POSIX one. Paths that name nothing protect nothing.
std::vector<std::string> protected_paths(std::string_view log, std::string_view configuration,
                                         std::string_view program_path, std::string_view own_dir,
                                         std::string_view directory_ends);

}  // namespace vexlo
