#include "platform/unique_fd_win32.h"

#include <io.h>

#include <cstdint>

#include "platform/unique_fd.h"

namespace platform {

// Closing the descriptor closes the handle under it.
bool close_fd(int fd) { return ::_close(fd) == 0; }

namespace win32 {

UniqueFd own_handle(HANDLE handle, int flags) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return UniqueFd();
  const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags);
  if (fd < 0) {
    ::CloseHandle(handle);
    return UniqueFd();
  }
  return UniqueFd(fd);
}

HANDLE handle_of(const UniqueFd& fd) {
  if (!fd.valid()) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd.get()));
}

}  // namespace win32
}  // namespace platform
