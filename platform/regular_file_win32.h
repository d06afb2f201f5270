#pragma once
// Opening a file that the run reads, on Windows: by its wide name, shared
// with other readers and writers, and only when it is a regular file on a
// disk (a directory, a device such as "CON" or a pipe is refused).

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/code_page_win32.h"
#include "platform/unique_fd.h"
#include "platform/unique_fd_win32.h"

namespace platform::win32 {

// The open file (a C runtime descriptor over its handle), its size in
// `size`; nothing when there is no such regular file.
inline UniqueFd open_regular_file(const std::string& path, std::uint64_t& size) {
  const std::optional<std::wstring> wide = wide_from_sjis(path);
  if (!wide || wide->empty()) return UniqueFd();
  HANDLE opened = ::CreateFileW(wide->c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    // Nothing there is told as the POSIX host tells it; anything else is
    // a file that is not to be read.
    const DWORD why = ::GetLastError();
    if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) errno = ENOENT;
    return UniqueFd();
  }
  UniqueFd fd = own_handle(opened, _O_RDONLY | _O_BINARY);
  const HANDLE file = handle_of(fd);
  BY_HANDLE_FILE_INFORMATION info;
  if (!fd.valid() || ::GetFileType(file) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return UniqueFd();
  }
  size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return fd;
}

// Reads up to `size` bytes at the current position (or at `offset`);
// the count read, -1 on an error.
inline long long read_handle(HANDLE file, void* into, std::size_t size,
                             const std::uint64_t* offset) {
  const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  OVERLAPPED at{};
  if (offset) {
    at.Offset = static_cast<DWORD>(*offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(*offset >> 32);
  }
  DWORD got = 0;
  if (!::ReadFile(file, into, chunk, &got, offset ? &at : nullptr)) {
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return static_cast<long long>(got);
}

}  // namespace platform::win32
