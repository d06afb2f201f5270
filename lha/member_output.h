#pragma once
// Writing one extracted member into the target directory without ever
// following a symbolic link or leaving the directory: the data goes into a
// new temporary file beside the target (created exclusively), which is
// renamed onto the target name only once the member is complete and
// verified. A symbolic link that stands under the target name is replaced,
// never written through; a directory there makes the rename fail.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vexlo::lha {

class MemberOutput {
 public:
  // A fresh temporary file under the plain prefix `directory` (which
  // carries its own trailing "/", or is empty for the current directory).
  // None, with `error` set, when it cannot be created.
  static std::optional<MemberOutput> create(const std::string& directory, std::string& error);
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
  // Gives the file the usual permissions (0666 less the umask) and, when
  // not 0, the modification time `mtime` (seconds since 1970), then renames
  // it to `target`, which must lie beside it (same directory prefix, a base
  // name without "/"). False, with `error` set, when any step fails.
  bool commit(const std::string& target, std::uint32_t mtime, std::string& error);

 private:
  MemberOutput(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
  int m_fd = -1;
  std::string m_path;
};

}  // namespace vexlo::lha
