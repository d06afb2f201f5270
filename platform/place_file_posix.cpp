#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/place_file.h"

namespace platform {

namespace {

// Cleared once the file system or the kernel turns the one-step rename
// down: a link and the removal of the temporary name do the same then.
std::atomic<bool> g_rename_noreplace_usable{true};

Placement failure(const char* what, int error_number, std::string& error) {
  error = std::string(what) + ": " + std::strerror(error_number);
  return Placement::failed;
}

// A new name for the file that fails when the name is taken: a link, then
// the temporary name removed. Should that removal fail, the file is in
// place all the same; a second name of it is all that is left.
Placement link_then_unlink(const std::string& temporary, const std::string& target,
                           std::string& error) {
  if (::link(temporary.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) return Placement::name_taken;
    return failure("cannot put the file in place", errno, error);
  }
  ::unlink(temporary.c_str());
  return Placement::placed;
}

Placement place_new(const std::string& temporary, const std::string& target, std::string& error) {
  if (g_rename_noreplace_usable.load(std::memory_order_relaxed)) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return Placement::placed;
    if (errno == EEXIST) return Placement::name_taken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
      return failure("cannot put the file in place", errno, error);
    g_rename_noreplace_usable.store(false, std::memory_order_relaxed);
  }
  return link_then_unlink(temporary, target, error);
}

// The first name of an unnamed file: linkat never replaces anything, nor
// follows a link there.
Placement link_unnamed(const std::string& unnamed, const std::string& target, std::string& error) {
  if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return Placement::placed;
  if (errno == EEXIST) return Placement::name_taken;
  return failure("cannot put the file in place", errno, error);
}

}  // namespace

bool FilePlacer::placed_here(const std::string& target) const {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return false;
  const Identity id{static_cast<unsigned long long>(st.st_dev),
                    static_cast<unsigned long long>(st.st_ino)};
  return std::find(m_placed.begin(), m_placed.end(), id) != m_placed.end();
}

void FilePlacer::remember(const std::string& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return;
  m_placed.push_back(
      {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)});
}

Placement FilePlacer::place(const std::string& temporary, const std::string& target,
                            std::string& error) {
  if (m_existing == ExistingFiles::keep) return place_new(temporary, target, error);
  // Asked to replace: the name (a file's, or a link's: never what the link
  // points to; never a directory's) goes first, then the file gets it as
  // a new name. Renaming onto a file instead would make some file systems
  // write the new data out at once (their guard for programs that replace
  // files without syncing), which costs far more.
  if (placed_here(target)) return Placement::name_taken;
  if (::unlink(target.c_str()) != 0 && errno != ENOENT)
    return failure("cannot replace the file there", errno, error);
  const Placement placement = place_new(temporary, target, error);
  if (placement == Placement::placed) remember(target);
  return placement;
}

Placement FilePlacer::place_unnamed(const std::string& unnamed, const std::string& target,
                                    std::string& error) {
  if (m_existing == ExistingFiles::keep) return link_unnamed(unnamed, target, error);
  if (placed_here(target)) return Placement::name_taken;
  if (::unlink(target.c_str()) != 0 && errno != ENOENT)
    return failure("cannot replace the file there", errno, error);
  const Placement placement = link_unnamed(unnamed, target, error);
  if (placement == Placement::placed) remember(target);
  return placement;
}

}  // namespace platform
