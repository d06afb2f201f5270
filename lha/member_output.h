#pragma once
// Writing one extracted member into the target directory without ever
// following a symbolic link, leaving the directory or replacing anything:
// the data goes into a new file beside the target that has no name yet
// (or, where the file system cannot make one, a temporary file created
// exclusively under a fresh name), which gets the target name only once
// the member is complete and verified, in one step that fails when the
// name is taken (see platform/place_file.h). A file without a name
// vanishes with the process, whatever ends it; a named temporary file is
// removed on the signals of signal_cleanup.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/place_file.h"
#include "platform/unique_fd.h"

namespace lha {

class MemberOutput {
 public:
  // A fresh temporary file under the plain prefix `directory` (which
  // carries its own trailing "/", or is empty for the current directory).
  // None, with `error` set, when it cannot be created.
  static std::optional<MemberOutput> create(const std::string& directory, std::string& error);
  // Whether files without a name may be used where the file system has
  // them (the default); when not, every file is a named temporary file.
  static void allow_unnamed_files(bool allowed);
  // Whether this host has files without a name at all (whether the file
  // system of a directory takes them shows when one is made there).
  static bool host_has_unnamed_files();
  MemberOutput(MemberOutput&& other) noexcept;
  MemberOutput& operator=(MemberOutput&&) = delete;
  MemberOutput(const MemberOutput&) = delete;
  MemberOutput& operator=(const MemberOutput&) = delete;
  // Removes the temporary file unless it was committed. While it exists it
  // is also removed when the process is ended by a signal (see
  // signal_cleanup.h).
  ~MemberOutput();

  // False, with `error` set (the system's reason), when not all of
  // `bytes` could be written.
  bool write(std::span<const unsigned char> bytes, std::string& error);
  // Gives the file (created with the usual permissions, 0666 less the
  // umask), when not 0, the modification time `mtime` (seconds since 1970),
  // and puts it in place as `target` through `placer`; `target` must lie
  // beside it (same directory prefix, a base name without "/"). A file
  // without a name is given its name by a link, which never replaces
  // anything: a placer that replaces wants named files (see
  // allow_unnamed_files). Unless `placed`, the file stays temporary and
  // goes with this object; `error` says why on `failed`.
  platform::Placement commit(const std::string& target, std::uint32_t mtime,
                             platform::FilePlacer& placer, std::string& error);

 private:
  MemberOutput(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
  platform::Placement link_unnamed(const std::string& target, std::string& error);
  platform::UniqueFd m_fd;
  std::string m_path;  // the named temporary file; empty for one without a name
};

}  // namespace lha
