#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "lha/member_output.h"
#include "lha/signal_cleanup.h"

namespace lha {
namespace {

// Leading dot: a half-written member never looks like a file of the archive.
constexpr const char* k_temp_pattern = ".lha-part-XXXXXX";

std::string describe(const char* what, int error_number) {
  return std::string(what) + ": " + std::strerror(error_number);
}

// The directory that the plain prefix `directory` puts files into.
std::string directory_of(const std::string& directory) {
  const auto slash = directory.find_last_of('/');
  return slash == std::string::npos ? "." : directory.substr(0, slash + 1);
}

// Unnamed files need the file system's support and /proc to be given a
// name; once either is missing, named temporary files are used.
bool g_unnamed_usable = true;

// An unnamed file in the directory: its descriptor, -1 with errno set when
// the directory does not take one, or -2 when the file system or the host
// cannot make one (a named file is then used).
int create_unnamed(const std::string& directory) {
  static const bool have_proc = ::access("/proc/self/fd", X_OK) == 0;
  if (!g_unnamed_usable || !have_proc) return -2;
  const int fd = ::open(directory_of(directory).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    g_unnamed_usable = false;
    return -2;
  }
  return fd;
}

}  // namespace

void MemberOutput::allow_unnamed_files(bool allowed) { g_unnamed_usable = allowed; }

bool MemberOutput::host_has_unnamed_files() { return true; }

std::optional<MemberOutput> MemberOutput::create(const std::string& directory, std::string& error) {
  const int unnamed = create_unnamed(directory);
  if (unnamed >= 0) return MemberOutput(unnamed, std::string());
  if (unnamed == -1) {
    // The directory is missing or not writable: a named file fails the same.
    error = describe("cannot create a file in the target directory", errno);
    return std::nullopt;
  }
  std::string path;
  const int fd = create_registered_temp_file(directory + k_temp_pattern, path);
  if (fd < 0) {
    error = describe("cannot create a file in the target directory", errno);
    return std::nullopt;
  }
  return MemberOutput(fd, std::move(path));
}

MemberOutput::MemberOutput(MemberOutput&& other) noexcept
    : m_fd(std::move(other.m_fd)), m_path(std::move(other.m_path)) {
  other.m_path.clear();
}

MemberOutput::~MemberOutput() {
  m_fd.reset();
  if (!m_path.empty()) {
    ::unlink(m_path.c_str());
    forget_temp_file();
  }
}

bool MemberOutput::write(std::span<const unsigned char> bytes, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(m_fd.get(), bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      error = describe("cannot write", done < 0 ? errno : ENOSPC);
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(done));
  }
  return true;
}

platform::Placement MemberOutput::commit(const std::string& target, std::uint32_t mtime,
                              platform::FilePlacer& placer, std::string& error) {
  if (mtime != 0) {
    const struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(mtime), 0}};
    ::futimens(m_fd.get(), times);  // a missing time stamp costs nothing of the data
  }
  if (m_path.empty()) return link_unnamed(target, error);
  if (!m_fd.close()) {
    error = describe("cannot write", errno);
    return platform::Placement::failed;
  }
  const platform::Placement placement = placer.place(m_path, target, error);
  if (placement == platform::Placement::placed) {
    forget_temp_file();
    m_path.clear();
  }
  return placement;
}

platform::Placement MemberOutput::link_unnamed(const std::string& target, std::string& error) {
  // linkat never replaces anything, nor follows a link there: it fails
  // when the name is taken.
  const std::string self = "/proc/self/fd/" + std::to_string(m_fd.get());
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno == EEXIST) return platform::Placement::name_taken;
    error = describe("cannot put the file in place", errno);
    return platform::Placement::failed;
  }
  if (!m_fd.close()) {
    // The file is in place but may lack bytes: the name this call gave
    // it goes again.
    error = describe("cannot write", errno);
    ::unlink(target.c_str());
    return platform::Placement::failed;
  }
  return platform::Placement::placed;
}

}  // namespace lha
