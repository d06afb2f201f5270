#include "opener/archive_expand.h"

#include <iterator>
#include <new>
#include <vector>

#include "opener/lzh_members.h"
#include "opener/messages.h"
#include "opener/paths.h"
#include "opener/platform/console.h"
#include "opener/platform/files.h"
#include "opener/platform/random_access_file.h"
#include "opener/run_program.h"

namespace vexlo {

bool run_archiver(const FileEntry& archive, const std::optional<std::string>& work_dir,
                  ProgramRunner& runner) {
  std::vector<std::string> argv{"lha", "e", join_work_path(archive.name, work_dir.value_or(""))};
  if (work_dir) argv.push_back(*work_dir);
  return runner.run_own(argv) != 0;
}

namespace {

// The file members of the open archive as entries, in archive order. The
// walk ends at the end mark or where a header cannot be read; the members
// before that count either way.
FileList list_members(const RandomAccessFile& file) {
  FileArchiveBytes bytes(file);
  LzhMemberWalk walk(bytes);
  FileList members;
  for (LzhMember member; walk.next(member) == LzhStep::member;) {
    members.push_back(FileEntry{std::move(member.name)});
  }
  return members;
}

}  // namespace

FileList read_archive_members(const FileEntry& archive, const std::optional<std::string>& work_dir,
                              ProgramRunner& runner, RunStatus& status) {
  try {
    if (run_archiver(archive, work_dir, runner)) set_status_bit(status, RS_TOOL_FAILED);
    const std::string path = join_work_path(archive.name, work_dir.value_or(""));
    FileList members;
    {
      const auto file = RandomAccessFile::open(path);
      if (!file) {
        set_status_bit(status, RS_OPEN_FAILED);
        return {};
      }
      members = list_members(*file);
    }
    delete_file(path);  // a file that stays is no trouble of the run
    return members;
  } catch (const std::bad_alloc&) {
    // The members read so far are given up and the archive stays.
    set_status_bit(status, RS_NO_MEMORY);
    return {};
  }
}

std::size_t expand_archives(FileList& files, std::size_t count,
                            const std::optional<std::string>& work_dir, ProgramRunner& runner,
                            Console& console, RunStatus& status) {
  for (auto it = files.begin(); it != files.end();) {
    if (!extension_begins_with(it->name, "lzh")) {
      ++it;
      continue;
    }
    FileList members = read_archive_members(*it, work_dir, runner, status);
    if (members.empty()) {
      console.write(it->name);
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
