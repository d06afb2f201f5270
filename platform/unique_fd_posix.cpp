#include <unistd.h>

#include "platform/unique_fd.h"

namespace platform {

// Not retried on EINTR: the descriptor is gone either way on this host,
// and a second close could close one that another thread opened since.
bool close_fd(int fd) { return ::close(fd) == 0; }

}  // namespace platform
