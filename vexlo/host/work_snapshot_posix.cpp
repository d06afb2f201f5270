#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>
#include <vector>

#include "vexlo/host/work_snapshot.h"

namespace platform {

namespace {

FileStamp stamp_of(const struct stat& info) {
  FileStamp stamp;
  stamp.identity = {static_cast<unsigned long long>(info.st_dev),
                    static_cast<unsigned long long>(info.st_ino)};
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modified_seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  stamp.modified_nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  stamp.changed_seconds = static_cast<std::int64_t>(info.st_ctim.tv_sec);
  stamp.changed_nanoseconds = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
  return stamp;
}

class PosixWorkFiles final : public WorkFiles {
 public:
  DirectoryListing list_regular_files(const std::string& directory) override {
    DirectoryListing listing;
    // Closed on every way out, running out of memory while listing too.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(
        ::opendir(directory.empty() ? "." : directory.c_str()), &::closedir);
    if (!dir) return listing;
    const int dir_fd = ::dirfd(dir.get());
    while (const struct dirent* entry = ::readdir(dir.get())) {
      struct stat info;
      // The name itself: a link is never taken for the file it points at.
      if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISREG(info.st_mode)) listing.emplace(entry->d_name, stamp_of(info));
    }
    return listing;
  }

  std::optional<FileStamp> regular_file(const std::string& directory,
                                        const std::string& name) override {
    // A name holding a zero byte or a "/" is in no directory.
    if (name.empty() || name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
      return std::nullopt;
    const std::string path = directory.empty() ? name : directory + "/" + name;
    struct stat info;
    if (::fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return stamp_of(info);
  }

  // The directory's entries give their file numbers and kinds without a
  // look at each file: a name can reach one of `files` only as a link to
  // it or as another name of it (a hard link, same number).
  bool may_name_any(const std::string& directory, const std::vector<FileIdentity>& files) override {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(
        ::opendir(directory.empty() ? "." : directory.c_str()), &::closedir);
    if (!dir) return true;
    while (const struct dirent* entry = ::readdir(dir.get())) {
      if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) return true;
      for (const FileIdentity& file : files) {
        if (file.inode == static_cast<unsigned long long>(entry->d_ino)) return true;
      }
    }
    return false;
  }

  std::optional<FileIdentity> identity(const std::string& path) override {
    return identity_of(path, true);
  }
};

}  // namespace

WorkFiles& host_work_files() {
  static PosixWorkFiles files;
  return files;
}

}  // namespace platform
