#pragma once
// What keeps a run from touching files it has no business with. A run acts
// only on files that its own decoder or archiver put in place: a snapshot
// of the work directory's regular files is taken before extraction, and a
// file is restored in this run when it is new or changed since then. And
// no program started for extraction may land a file on a protected file
// (the log, the configuration, vexlo and the programs that come with it,
// see protected_files.h): told by device and inode where the file exists,
// and by its place (the directory it would be in, and its name there)
// whether or not it exists yet, so that a carried file can never become a
// configuration that a later run reads, or a program that it starts.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "names/sjis.h"
#include "platform/host_names.h"
#include "vexlo/file_entry.h"
#include "vexlo/host/work_snapshot.h"
#include "vexlo/kept_files.h"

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

// How many of a set of file names one name fits.
enum class NameFit { none, one, several };

struct NameMatch {
  NameFit fit = NameFit::none;
  // The name that fits, as the set holds it, when one does; valid while the
  // set is not changed.
  std::string_view name;
};

// File names of the work directory, looked up by their exact bytes or
// without regard to the case of their one-byte letters.
class NameSet {
 public:
  void clear();
  void insert(const std::string& name);
  // The name itself when the set holds it; otherwise, with `any_case`, the
  // one name that differs from it only in case (several: NameFit::several).
  NameMatch find(std::string_view name, bool any_case) const;

 private:
  std::set<std::string, std::less<>> m_exact;
  std::multiset<std::string, names::IgnoringCaseLess> m_any_case;
};

class WorkGuard {
 public:
  // Remembers which files `protected_paths` name now (paths that name
  // nothing protect nothing). The files of carried names are looked for
  // under their names as `file_names` writes them.
  WorkGuard(platform::WorkFiles& files, const std::optional<std::string>& work_dir,
            const std::vector<std::string>& protected_paths,
            const platform::FileNames& file_names = platform::FileNames());

  // The snapshot before extraction; forgets what was restored so far.
  // False when memory ran out: from then on no file counts as restored.
  bool take_snapshot();
  // Adds every file that is new or changed since the snapshot to the files
  // restored in this run, the protected files apart; a file once restored
  // stays so (an archive that was read and deleted too). False when memory
  // ran out: from then on no file counts as restored.
  bool note_restored();
  // The file restored in this run that entry name `name` (its base name in
  // the work directory, as the host writes it) names: the one of that very
  // name; else, with `any_case` or on a host that takes names in any case,
  // the one whose name differs only in the case of its one-byte letters.
  // Its name is given as it is on disk, the prefix's text left off (valid
  // until the next snapshot). None for a name that names no file. May
  // throw std::bad_alloc where the host converts names.
  NameMatch find_restored(std::string_view name, bool any_case = false) const;
  // Whether find_restored finds one file for `name`.
  bool restored(std::string_view name) const { return find_restored(name).fit == NameFit::one; }
  // Whether the file of entry name `name` was in the work directory when
  // the snapshot was taken (in any case where the host takes names so).
  // May throw std::bad_alloc.
  bool was_there(std::string_view name) const;
  // The directory of the work files as the lines name it ("" the current
  // directory): "work/" for the prefix "work/x-".
  const std::string& directory() const { return m_place.directory; }
  // What the extraction left in the work directory without a command.
  KeptFiles& kept() { return m_kept; }
  const KeptFiles& kept() const { return m_kept; }

  // The regular files of the work directory that the entries of `names`
  // name, as they stand now: a listing of those files alone, each looked at
  // by its name on disk, the directory not read (so that a stage that
  // starts a program per archive stays linear in the files it handles).
  // And the entry names among `names` whose file is not new or changed in
  // `after` compared with `before`: what a program run between the two
  // listings failed to write. Both may throw std::bad_alloc.
  platform::DirectoryListing files_named(const FileList& names);
  std::vector<std::string> not_written(const FileList& names,
                                       const platform::DirectoryListing& before,
                                       const platform::DirectoryListing& after) const;

  // How carried names are written on disk.
  const platform::FileNames& file_names() const { return m_file_names; }
  // Whether the host takes names that differ only in case for one file.
  bool names_fold_case() const { return m_any_case; }

  // Whether `path` names one of the protected files that exist.
  bool is_protected(const std::string& path);
  // The first entry of `names` whose path in the work directory names a
  // protected file, or would put a file where a protected path that does
  // not exist yet points. May throw std::bad_alloc.
  std::optional<std::string> first_on_protected(const FileList& names);

 private:
  // The entry name of the work-directory file `name`: the text after the
  // prefix's, or none when it does not begin with that (in any case where
  // the host takes names so).
  std::optional<std::string_view> without_prefix(std::string_view name) const;
  // The regular files of the work directory as they stand now.
  platform::DirectoryListing listing();
  // Whether a plain name in the work directory may name a protected file
  // (WorkFiles::may_name_any), asked once per snapshot: the programs that
  // the run starts only ever add new regular files there, which reach no
  // protected file and are no links, so the first answer holds for every
  // later look.
  bool plain_names_may_reach_protected();

  platform::WorkFiles& m_files;
  std::optional<std::string> m_work_dir;
  platform::FileNames m_file_names;
  WorkPlace m_place;
  bool m_any_case;  // the host takes names in any case
  // A protected path by its place: the directory it is in and its name
  // there.
  struct ProtectedPlace {
    platform::FileIdentity directory;
    std::string name;
  };
  // The places of the protected paths whose directory exists now (the
  // work directory may have been made since the guard was).
  std::vector<ProtectedPlace> protected_places();
  // Whether the entry name `name` lands on one of `places` in the work
  // directory `here`.
  bool lands_on(std::string_view name, const platform::FileIdentity& here,
                const std::vector<ProtectedPlace>& places) const;

  std::vector<platform::FileIdentity> m_protected;
  std::vector<std::string> m_protected_paths;
  platform::DirectoryListing m_snapshot;
  NameSet m_restored;                           // base names, the prefix's text left off
  std::optional<bool> m_plain_names_may_reach;  // since the snapshot
  KeptFiles m_kept;
  bool m_failed = false;
};

// Two entries of different names whose files have one name on disk (two
// Shift-JIS names that convert to one UTF-8 name, or names that differ
// only in case where the host takes names in any case) are one collision:
// the first one's file is the only one written under that name, so every
// later entry of another name is marked withheld (it gets no command and
// is never deleted). Entries withheld already, and entries that name no
// file, take no part. Returns each later entry's name with the earlier
// name it collided with, in list order. May throw std::bad_alloc.
struct Collision {
  std::string name;
  std::string first;
};
std::vector<Collision> withhold_collisions(FileList& files, const WorkGuard& guard);

// Marks `entry` restored when the guard finds one file restored in this
// run for its name (find_restored, with `any_case`); a withheld entry never
// is. When that file's name differs from the entry's base name (in case),
// the entry takes the file's name (in Shift-JIS, when the host converts
// names). Returns how many files fit. May throw std::bad_alloc.
NameFit take_restored_file(FileEntry& entry, const WorkGuard& guard, bool any_case);

}  // namespace vexlo
