#pragma once
// What keeps a run from touching files it has no business with. A run acts
// only on files that its own decoder or archiver put in place: a snapshot
// of the work directory's regular files is taken before extraction, and a
// file is restored in this run when it is new or changed since then. And
// no program started for extraction may land a file on the log, the
// configuration or the program itself (the protected files, told by device
// and inode).

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vexlo/file_entry.h"
#include "platform/work_snapshot.h"

namespace vexlo {

// The names of `after` that are not in `before` or whose stamp differs.
std::set<std::string> changed_files(const platform::DirectoryListing& before,
                                    const platform::DirectoryListing& after);

// Where the files of a work-directory prefix lie: the directory part (up
// to its last "/" or other host separator of `separators`, empty for the
// current directory) and the text that the
// prefix puts before each base name in that directory ("work/x-" gives
// "work/" and "x-").
struct WorkPlace {
  std::string directory;
  std::string name_prefix;
};
WorkPlace work_place(const std::optional<std::string>& work_dir, std::string_view separators = "");

class WorkGuard {
 public:
  // Remembers which files `protected_paths` name now (paths that name
  // nothing protect nothing).
  WorkGuard(platform::WorkFiles& files, const std::optional<std::string>& work_dir,
            const std::vector<std::string>& protected_paths);

  // The snapshot before extraction; forgets what was restored so far.
  // False when memory ran out: from then on no file counts as restored.
  bool take_snapshot();
  // Adds every file that is new or changed since the snapshot to the files
  // restored in this run; a file once restored stays so (an archive that
  // was read and deleted too). False when memory ran out: from then on no
  // file counts as restored.
  bool note_restored();
  // Whether the file of entry name `name` (its base name in the work
  // directory) was restored in this run; false for a name that names no
  // file. Allocates nothing.
  bool restored(std::string_view name) const;

  // The regular files of the work directory as they stand now, and the
  // entry names among `names` whose file is not new or changed in `after`
  // compared with `before`: what a program run between the two listings
  // failed to write. Both may throw std::bad_alloc.
  platform::DirectoryListing listing();
  std::vector<std::string> not_written(const FileList& names,
                                       const platform::DirectoryListing& before,
                                       const platform::DirectoryListing& after) const;

  // Whether `path` names one of the protected files.
  bool is_protected(const std::string& path);
  // The first entry of `names` whose path in the work directory names a
  // protected file. May throw std::bad_alloc.
  std::optional<std::string> first_on_protected(const FileList& names);

 private:
  // The names among `changed` that entries can name: those that begin with
  // the prefix's text, without it.
  std::set<std::string, std::less<>> entry_names(const std::set<std::string>& changed) const;

  platform::WorkFiles& m_files;
  std::optional<std::string> m_work_dir;
  WorkPlace m_place;
  std::vector<platform::FileIdentity> m_protected;
  platform::DirectoryListing m_snapshot;
  std::set<std::string, std::less<>> m_restored;  // base names, the prefix's text left off
  bool m_failed = false;
};

}  // namespace vexlo
