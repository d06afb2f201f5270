#pragma once
// A Windows handle under the project's one file owner: the C runtime
// descriptor over it, and the handle again from the descriptor.

#include <windows.h>

#include "platform/unique_fd.h"

namespace platform::win32 {

// The owner of `handle` (of a file, a directory or a pipe): nothing when
// the handle is invalid or no descriptor can be made for it, and then the
// handle is closed. `flags` are those of _open_osfhandle (_O_RDONLY, ...).
UniqueFd own_handle(HANDLE handle, int flags = 0);

// The handle under the descriptor `fd` holds; INVALID_HANDLE_VALUE when it
// holds none.
HANDLE handle_of(const UniqueFd& fd);

}  // namespace platform::win32
