#pragma once
// What the run's safety checks see of the file system: the regular files of
// one directory with a stamp that changes whenever a file is written or put
// in place, and which file a path names.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

// A regular file as it stands: which file it is, its size, and its
// modification and change times to the nanosecond. A file that a program
// writes or renames into place gets a different stamp.
struct FileStamp {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  std::int64_t changed_seconds = 0;
  std::int64_t changed_nanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

// The regular files directly in one directory, by their name there.
using DirectoryListing = std::map<std::string, FileStamp>;

// The seam through which the run looks at the work directory and at the
// files it protects; tests put a fake in its place.
class WorkFiles {
 public:
  virtual ~WorkFiles() = default;
  // The regular files of `directory` (the current directory when empty);
  // symbolic links, directories and devices are left out. Empty when the
  // directory cannot be read.
  virtual DirectoryListing list_regular_files(const std::string& directory) = 0;
  // The stamp of the regular file `name` directly in `directory` (the
  // current directory when empty), as a listing of the directory would
  // give it, without reading the directory: none when the name is not in
  // the listing (nothing there, a symbolic link, a directory, a device, or,
  // where names fold case, a file whose name there is another than `name`
  // in more than the case of its letters).
  virtual std::optional<FileStamp> regular_file(const std::string& directory,
                                                const std::string& name) = 0;
  // Which file `path` names, symbolic links followed; none when nothing.
  virtual std::optional<FileIdentity> identity(const std::string& path) = 0;
  // Whether a name in `directory` may name one of `files`: false only when
  // no entry there is one of them or a symbolic link (or of a kind that
  // cannot be told without a look at it), true otherwise and when the
  // directory cannot be read. Names with a directory part are not covered.
  // A host that cannot tell from the directory alone answers true.
  virtual bool may_name_any(const std::string& directory, const std::vector<FileIdentity>& files) {
    (void)directory;
    (void)files;
    return true;
  }
  // What ends the directory part of a path besides "/", which every host
  // takes for a separator ("\" and a drive's ":" on Windows).
  virtual std::string_view directory_separators() const { return ""; }
  // Whether names that differ only in the case of their letters name one
  // file here (Windows).
  virtual bool names_fold_case() const { return false; }
};

// The host's file system; one instance serves the whole process.
WorkFiles& host_work_files();

}  // namespace platform
