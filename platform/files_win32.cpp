#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/code_page_win32.h"
#include "platform/files.h"
#include "platform/regular_file_win32.h"
#include "platform/unique_fd.h"
#include "platform/unique_fd_win32.h"

namespace platform {

Result<InputFile> InputFile::open(const std::string& path) {
  std::uint64_t size = 0;
  errno = 0;
  UniqueFd fd = win32::open_regular_file(path, size);
  // Nothing there is told as on a POSIX host (ENOENT); anything else that
  // does not open is a file that is not to be read.
  if (!fd.valid()) return failure(errno != 0 ? std::strerror(errno) : "not a regular file");
  return InputFile(std::move(fd));
}

std::size_t InputFile::read(char* into, std::size_t size) {
  const long long got = win32::read_handle(win32::handle_of(m_fd), into, size, nullptr);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool InputFile::skip(std::size_t count) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(count);
  return ::SetFilePointerEx(win32::handle_of(m_fd), distance, nullptr, FILE_CURRENT) != 0;
}

std::optional<FileIdentity> identity_of(const std::string& path, bool follow_links) {
  const std::optional<std::wstring> wide = win32::wide_from_sjis(path);
  if (!wide || wide->empty()) return std::nullopt;
  // No access asked for: the file's information only. Directories open
  // with backup semantics; a link itself with the reparse-point flag.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (!follow_links) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const UniqueFd file = win32::own_handle(
      ::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file.valid() || !::GetFileInformationByHandle(win32::handle_of(file), &info)) {
    return std::nullopt;
  }
  return FileIdentity{
      info.dwVolumeSerialNumber,
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The links of this host are no part of an installation of vexlo.
std::optional<std::string> link_target(const std::string&) { return std::nullopt; }

bool is_directory(const std::string& path) {
  const std::optional<std::wstring> wide = win32::wide_from_sjis(path);
  if (!wide || wide->empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Result<void> make_directories(const std::string& path) {
  const std::optional<std::wstring> wide = win32::wide_from_sjis(path);
  if (!wide || wide->empty()) return failure("the name has no Windows form");
  // Each directory on the way, from the top down. A part that cannot be
  // made (a drive, a share, a directory that is there) is no trouble as
  // long as the whole path is a directory in the end.
  DWORD last_error = ERROR_ALREADY_EXISTS;
  for (std::size_t end = wide->find_first_of(L"\\/", 1);;
       end = wide->find_first_of(L"\\/", end + 1)) {
    const std::wstring part = wide->substr(0, end);
    if (!::CreateDirectoryW(part.c_str(), nullptr)) last_error = ::GetLastError();
    if (end == std::wstring::npos) break;
  }
  if (is_directory(path)) return {};
  return failure(last_error == ERROR_ALREADY_EXISTS
                     ? std::string("a file of that name is there")
                     : "cannot make the directory (error " + std::to_string(last_error) + ")");
}

Result<void> writable_directory(const std::string& directory) {
  const std::string path = directory.empty() ? "." : directory;
  if (is_directory(path)) return {};
  return failure("No such directory");
}

bool delete_file(const std::string& path) {
  const std::optional<std::wstring> wide = win32::wide_from_sjis(path);
  if (!wide || wide->empty()) return false;
  // DeleteFileW removes a symbolic link itself, never its target, and
  // refuses directories.
  return ::DeleteFileW(wide->c_str()) != 0;
}

std::string own_program_path(const char* argv0) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD len = ::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (len == 0) break;
    if (len < size) {
      buffer.resize(len);
      // A directory whose name has no Shift-JIS form cannot be named in
      // the run's bytes; argv[0] is then all there is.
      if (std::optional<std::string> path = win32::sjis_from_wide(buffer)) return *path;
      break;
    }
    if (buffer.size() >= 32768) break;
    buffer.resize(buffer.size() * 2);
  }
  return argv0 ? std::string(argv0) : std::string();
}

}  // namespace platform
