#pragma once
// "lha e ARCHIVE [DIR]": every file member of an LZH archive extracted into
// DIR under the base name that vexlo's own member walk reports for it, so
// that every name vexlo lists is a file written here.
//
// DIR is a plain prefix, as vexlo's work directory is: a member's file is
// DIR immediately followed by its base name. No directory and no symbolic
// link is ever created, nothing is written outside DIR or through a link
// that stands there, nothing that is there is replaced (unless asked for:
// never by vexlo), and a member is put in place only after the LZH
// decoder has verified its length and CRC.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/host_names.h"
#include "platform/place_file.h"

namespace lha {

struct ExtractReport {
  std::size_t extracted = 0;          // members written and verified
  std::vector<std::string> problems;  // one line each, plain ASCII apart from names
  std::vector<std::string> warnings;  // worth saying, but every member was extracted
  bool ok() const { return problems.empty(); }
};

// Extracts `archive` into `directory`, walking it once from its start. A
// member whose base name is empty, ".", "..", or holds a "/" is skipped as a
// problem; so is one that fails its check or cannot be written. A damaged
// archive is extracted as far as its headers can be read; one that ends
// without its end mark after a whole member is a warning; an empty file is
// no archive. A member whose name is taken in DIR, also by an earlier
// member of the same name, is not written and is a problem; with
// `existing` replace, a file that was there before is replaced (but never
// one an earlier member wrote). Every rule works on a member's stored
// name; its file gets the name `file_names` writes for it. Never throws.
ExtractReport extract_archive(const std::string& archive, const std::string& directory,
                              platform::ExistingFiles existing = platform::ExistingFiles::keep,
                              const platform::FileNames& file_names = platform::FileNames());

}  // namespace lha
