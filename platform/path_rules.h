#pragma once
// How a host writes the directory list of PATH, and this host's rules.

#include <string_view>

namespace platform {

// The defaults are the POSIX ones.
struct PathRules {
  char list_separator = ':';              // between the directories of the list
  char directory_separator = '/';         // put between a directory and a name
  std::string_view directory_ends = "/";  // an entry ending in one needs none
  // How an absolute entry begins: "/" (false), or a drive and its root
  // ("C:\dir") or a network share ("\\server\dir") (true). Only absolute
  // entries are searched: an empty or relative one would mean the current
  // directory.
  bool drive_paths = false;
  // Where the programs installed with vexlo are: "../libexec/vexlo/" from
  // its directory (false), or beside it (true).
  bool own_programs_beside = false;
};

PathRules host_path_rules();

}  // namespace platform
