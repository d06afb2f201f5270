#include <io.h>
#include <sys/utime.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "lha/member_output.h"
#include "lha/signal_cleanup.h"
#include "platform/code_page_win32.h"

namespace lha {
namespace {

// Leading dot, as on other hosts: a half-written member never looks like a
// file of the archive.
constexpr const char* k_temp_pattern = ".lha-part-XXXXXX";

std::string describe(const char* what, int error_number) {
  return std::string(what) + ": " + std::strerror(error_number);
}

}  // namespace

// Every member goes through a named temporary file here.
void MemberOutput::allow_unnamed_files(bool) {}

bool MemberOutput::host_has_unnamed_files() { return false; }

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
    : m_fd(std::move(other.m_fd)), m_path(std::move(other.m_path)) {
  other.m_path.clear();
}

MemberOutput::~MemberOutput() {
  m_fd.reset();
  if (!m_path.empty()) {
    if (const auto wide = platform::win32::wide_from_sjis(m_path)) ::DeleteFileW(wide->c_str());
    forget_temp_file();
  }
}

bool MemberOutput::write(std::span<const unsigned char> bytes, std::string& error) {
  constexpr std::size_t k_piece = 1u << 30;
  while (!bytes.empty()) {
    const unsigned n = static_cast<unsigned>(std::min(bytes.size(), k_piece));
    const int done = ::_write(m_fd.get(), bytes.data(), n);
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
    __utimbuf64 times{static_cast<__time64_t>(mtime), static_cast<__time64_t>(mtime)};
    ::_futime64(m_fd.get(), &times);  // a missing time stamp costs nothing of the data
  }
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

}  // namespace lha
