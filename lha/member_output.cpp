#include "lha/member_output.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "lha/member_output_host.h"
#include "lha/signal_cleanup.h"

namespace lha {
namespace {

// Leading dot: a half-written member never looks like a file of the archive.
constexpr const char* k_temp_pattern = ".lha-part-XXXXXX";

std::string describe(const char* what, int error_number) {
  return std::string(what) + ": " + std::strerror(error_number);
}

}  // namespace

std::optional<MemberOutput> MemberOutput::create(const std::string& directory, std::string& error) {
  const int unnamed = member_output_host::create_unnamed(directory);
  if (unnamed >= 0) return MemberOutput(unnamed, std::string());
  if (unnamed != member_output_host::k_no_unnamed_file) {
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
    member_output_host::remove_file(m_path);
    forget_temp_file();
  }
}

bool MemberOutput::write(std::span<const unsigned char> bytes, std::string& error) {
  while (!bytes.empty()) {
    const long done = member_output_host::write_some(m_fd.get(), bytes.data(), bytes.size());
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
  // A missing time stamp costs nothing of the data.
  if (mtime != 0) member_output_host::set_modification_time(m_fd.get(), mtime);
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
  if (!member_output_host::link_unnamed(m_fd.get(), target)) {
    if (errno == EEXIST) return platform::Placement::name_taken;
    error = describe("cannot put the file in place", errno);
    return platform::Placement::failed;
  }
  if (!m_fd.close()) {
    // The file is in place but may lack bytes: the name this call gave
    // it goes again.
    error = describe("cannot write", errno);
    member_output_host::remove_file(target);
    return platform::Placement::failed;
  }
  return platform::Placement::placed;
}

}  // namespace lha
