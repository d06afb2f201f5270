#pragma once
// What the extraction leaves in the work directory without a command: the
// files that were there before the run (ish and lha keep them and write
// nothing in their place), and the archives that stay because they were
// not fully extracted. A run into a directory it has used before meets
// the first in every file, so they are told as one trouble with one way
// out, not file by file.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

struct KeptFiles {
  // Entry names (of the log or of an archive's members) whose file was in
  // the work directory before the run and was not written again.
  std::vector<std::string> already_there;
  // Archives restored by this run that stay in the work directory.
  struct Archive {
    std::string name;  // as the console's lines show it
    // Kept only because members could not be written over files of their
    // names that were there before (told with those, not on its own).
    bool for_files_there = false;
  };
  std::vector<Archive> archives;
  // ish was not started (a name would land on a protected file): a file of
  // the log that is there was kept by no one.
  bool decoder_refused = false;
};

// The line (for standard error, without "vexlo: ") that tells of the files
// already there, in `directory` as the user reads it ("" the current
// directory), and of the archives kept for them: "4 files were already in
// work/ and were kept; use an empty work directory". Empty when there were
// none. May throw std::bad_alloc.
std::string already_there_line(const KeptFiles& kept, std::string_view directory);

// `directory` as the lines name it: "the current directory" for "".
std::string shown_directory(std::string_view directory);

}  // namespace vexlo
