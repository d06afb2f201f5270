#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "lha/member_output.h"
#include "lha/signal_cleanup.h"

namespace vexlo::lha {
namespace {

// Leading dot: a half-written member never looks like a file of the archive.
constexpr const char* k_temp_pattern = ".lha-part-XXXXXX";

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string describe(const char* what, int error_number) {
  return std::string(what) + ": " + std::strerror(error_number);
}

}  // namespace

std::optional<MemberOutput> MemberOutput::create(const std::string& directory, std::string& error) {
  std::string path;
  const int fd = create_registered_temp_file(directory + k_temp_pattern, path);
  if (fd < 0) {
    error = describe("cannot create a file in the target directory", errno);
    return std::nullopt;
  }
  return MemberOutput(fd, std::move(path));
}

MemberOutput::MemberOutput(MemberOutput&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {
  other.m_path.clear();
}

MemberOutput::~MemberOutput() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_path.empty()) {
    ::unlink(m_path.c_str());
    forget_temp_file();
  }
}

bool MemberOutput::write(std::span<const unsigned char> bytes, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(m_fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      error = describe("cannot write", done < 0 ? errno : ENOSPC);
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(done));
  }
  return true;
}

bool MemberOutput::commit(const std::string& target, std::uint32_t mtime, std::string& error) {
  static const mode_t mask = current_umask();
  if (::fchmod(m_fd, 0666 & ~mask) != 0) {
    error = describe("cannot set permissions", errno);
    return false;
  }
  if (mtime != 0) {
    const struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(mtime), 0}};
    ::futimens(m_fd, times);  // a missing time stamp costs nothing of the data
  }
  const int closed = ::close(std::exchange(m_fd, -1));
  if (closed != 0) {
    error = describe("cannot write", errno);
    return false;
  }
  if (::rename(m_path.c_str(), target.c_str()) != 0) {
    error = describe("cannot put the file in place", errno);
    return false;
  }
  forget_temp_file();
  m_path.clear();
  return true;
}

}  // namespace vexlo::lha
