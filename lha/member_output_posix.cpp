// MemberOutput's host part on POSIX: files without a name (O_TMPFILE),
// named through /proc/self/fd.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "lha/member_output.h"
#include "lha/member_output_host.h"

namespace lha {
namespace {

// The directory that the plain prefix `directory` puts files into.
std::string directory_of(const std::string& directory) {
  const auto slash = directory.find_last_of('/');
  return slash == std::string::npos ? "." : directory.substr(0, slash + 1);
}

// Unnamed files need the file system's support and /proc to be given a
// name; once either is missing, named temporary files are used.
bool g_unnamed_usable = true;

}  // namespace

void MemberOutput::allow_unnamed_files(bool allowed) { g_unnamed_usable = allowed; }

bool MemberOutput::host_has_unnamed_files() { return true; }

namespace member_output_host {

int create_unnamed(const std::string& directory) {
  static const bool have_proc = ::access("/proc/self/fd", X_OK) == 0;
  if (!g_unnamed_usable || !have_proc) return k_no_unnamed_file;
  const int fd = ::open(directory_of(directory).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    g_unnamed_usable = false;
    return k_no_unnamed_file;
  }
  return fd;
}

bool link_unnamed(int fd, const std::string& target) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

long write_some(int fd, const unsigned char* bytes, std::size_t size) {
  for (;;) {
    const ssize_t done = ::write(fd, bytes, size);
    if (done >= 0 || errno != EINTR) return static_cast<long>(done);
  }
}

void set_modification_time(int fd, std::uint32_t mtime) {
  const struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(mtime), 0}};
  ::futimens(fd, times);
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace member_output_host
}  // namespace lha
