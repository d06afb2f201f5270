#pragma once
// Files as the run sees them: open for reading, read blocks, delete by path,
// and the running program's own path.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace platform {

// Something that hands out bytes block by block.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes; returns the count, 0 at the end or on an error.
  virtual std::size_t read(char* into, std::size_t size) = 0;
};

// A file opened for reading, closed when the object goes.
class InputFile final : public ByteSource {
 public:
  // The regular file at `path`, or the reason it cannot be opened: the
  // system's where the host told one ("No such file or directory" when
  // nothing is there), "not a regular file" for a directory, a FIFO, a
  // device or anything else there that is no regular file.
  static Result<InputFile> open(const std::string& path);

  std::size_t read(char* into, std::size_t size) override;
  // Moves the position forward by `count` bytes from where it stands.
  bool skip(std::size_t count);

 private:
  explicit InputFile(UniqueFd fd) : m_fd(std::move(fd)) {}
  UniqueFd m_fd;
};

// Which file a path names: its device and inode number.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path`, following symbolic links when
// `follow_links` is set; none when there is no such file.
std::optional<FileIdentity> identity_of(const std::string& path, bool follow_links);

// Whether `path` names an existing directory (symbolic links followed).
bool is_directory(const std::string& path);

// Where the symbolic link at `path` points: its target, put after the
// link's own directory when it is relative; none when `path` is no
// symbolic link or the host has none. The target need not exist.
std::optional<std::string> link_target(const std::string& path);

// Makes the directory `path` and every missing directory above it, as
// `mkdir -p` does. Succeeds when `path` is a directory afterwards;
// otherwise fails with the system's reason.
Result<void> make_directories(const std::string& path);

// Whether files can be made in the directory `directory` ("" the current
// directory); when not, the system's reason.
Result<void> writable_directory(const std::string& directory);

// Deletes the file at `path`. Never removes a directory and never follows a
// symbolic link to its target. Failure is reported only by the result.
bool delete_file(const std::string& path);

// The path of the running executable as the system reports it, or `argv0`
// where the system does not say.
std::string own_program_path(const char* argv0);

}  // namespace platform
