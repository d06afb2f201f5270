#include "vexlo/archive_expand.h"

#include <iterator>
#include <new>
#include <set>
#include <vector>

#include "lzh/lzh_members.h"
#include "names/paths.h"
#include "platform/files.h"
#include "platform/random_access_file.h"
#include "vexlo/host/console.h"
#include "vexlo/messages.h"
#include "vexlo/report_lines.h"
#include "vexlo/run.h"
#include "vexlo/run_program.h"
#include "vexlo/work_guard.h"
#include "vexlo/work_path.h"

namespace vexlo {

bool run_archiver(const FileEntry& archive, const std::optional<std::string>& work_dir,
                  ProgramRunner& runner, const platform::FileNames& file_names) {
  std::vector<std::string> argv{"lha", "e",
                                work_path(archive.name, work_dir.value_or(""), file_names)};
  if (work_dir) argv.push_back(*work_dir);
  return runner.run_own(argv) != 0;
}

FileList archive_members(const platform::RandomAccessFile& file) {
  lzh::FileArchiveBytes bytes(file);
  lzh::LzhMemberWalk walk(bytes);
  FileList members;
  for (lzh::LzhMember member; walk.next(member) == lzh::LzhStep::member;) {
    FileEntry entry{std::move(member.name)};
    entry.origin = EntryOrigin::archive;
    members.push_back(std::move(entry));
  }
  return members;
}

namespace {

// How one run of lha went.
enum class Extraction {
  all,               // a result of 0 and every member with a name of its own written
  files_were_there,  // only members whose files were there before the run are missing
  incomplete,
};

// Runs lha over the archive and tells whether everything arrived. A member
// whose file was there before the run is left to the run's one line on
// such files (kept_files.h); any other missing member is told here.
Extraction extract_all(const FileEntry& archive, FileList& members,
                       const std::optional<std::string>& work_dir, ProgramRunner& runner,
                       RunStatus& status, WorkGuard& guard, platform::Console& console) {
  // The members' names alone are looked at, before and after: the work
  // directory is never read again per archive.
  const platform::DirectoryListing before = guard.files_named(members);
  const bool failed = run_archiver(archive, work_dir, runner, guard.file_names());
  if (failed) set_status_bit(status, RS_TOOL_FAILED);
  const std::vector<std::string> missing =
      guard.not_written(members, before, guard.files_named(members));
  bool only_files_there = !missing.empty();
  for (const std::string& name : missing) {
    set_status_bit(status, RS_TOOL_FAILED);
    if (guard.was_there(name)) {
      guard.kept().already_there.push_back(name);
      continue;
    }
    only_files_there = false;
    console.report(report::left_out(console.shown(name), console.shown(archive.name)));
  }
  // A member lha did not write is not the file of its name in the work
  // directory (that may be the archive itself, or a file of the log): it
  // gets no command and is never deleted.
  const std::set<std::string> left_out(missing.begin(), missing.end());
  for (FileEntry& member : members) {
    if (left_out.count(member.name)) member.withheld = true;
  }
  if (!failed && missing.empty()) return Extraction::all;
  return only_files_there ? Extraction::files_were_there : Extraction::incomplete;
}

}  // namespace

FileList read_archive_members(Run& run, const FileEntry& archive) {
  const std::optional<std::string>& work_dir = run.work_dir;
  RunStatus& status = run.status;
  WorkGuard& guard = run.guard;
  platform::Console& console = run.console;
  try {
    const std::string path = work_path(archive.name, work_dir.value_or(""), guard.file_names());
    FileList members;
    {
      const auto file = platform::RandomAccessFile::open(path);
      if (!file) {
        set_status_bit(status, RS_OPEN_FAILED);
        return {};
      }
      members = archive_members(*file);
    }
    if (const auto name = guard.first_on_protected(members)) {
      // The members are listed as those of any archive that could be read,
      // but nothing of it was extracted: none gets a command, and the
      // archive stays.
      set_status_bit(status, RS_TOOL_FAILED);
      console.report(report::refused("lha", console.shown(*name)));
      for (FileEntry& member : members) member.withheld = true;
      return members;
    }
    const Extraction extraction =
        extract_all(archive, members, work_dir, run.runner, status, guard, console);
    if (extraction == Extraction::all && !guard.is_protected(path)) {
      platform::delete_file(path);  // a file that stays is no trouble of the run
    } else {
      const bool for_files_there = extraction == Extraction::files_were_there;
      guard.kept().archives.push_back({console.shown(archive.name), for_files_there});
      if (!for_files_there) console.report(report::archive_kept(console.shown(archive.name)));
    }
    return members;
  } catch (const std::bad_alloc&) {
    // The members read so far are given up and the archive stays; the
    // stage goes on with the next archive, so this is caught here, not by
    // the stage.
    set_status_bit(status, RS_NO_MEMORY);
    return {};
  }
}

std::size_t expand_archives(Run& run, std::size_t count) {
  FileList& files = run.file_list;
  platform::Console& console = run.console;
  for (auto it = files.begin(); it != files.end();) {
    if (!names::extension_begins_with(it->name, "lzh")) {
      ++it;
      continue;
    }
    FileList members;
    if (!it->withheld && run.guard.restored(it->name)) members = read_archive_members(run, *it);
    if (members.empty()) {
      console.write_shown(it->name);
      console.write(msg::k_no_file);  // "ファイルがありません(;_;)"
      console.write(msg::k_crlf);
      ++it;
      continue;
    }
    // Members are spliced in before the archive's entry, which then leaves;
    // the walk goes on after them, so an archive among them stays packed.
    count += members.size() - 1;
    files.splice(it, members);
    it = files.erase(it);
  }
  return count;
}

}  // namespace vexlo
