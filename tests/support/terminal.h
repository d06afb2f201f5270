#pragma once
// What the terminal tests share: writing all bytes to a descriptor, reading
// a pseudo-terminal's screen side until a text shows, and comparing modes.

#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace test_support {

inline void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      ADD_FAILURE() << "write: " << std::strerror(errno);
      return;
    }
  }
}

// Reads from `fd` until what was read holds `text`; false when nothing more
// came within `deadline_ms` or the other side closed.
inline bool read_until_shown(int fd, const std::string& text, int deadline_ms) {
  std::string seen;
  while (seen.find(text) == std::string::npos) {
    struct pollfd watch {
      fd, POLLIN, 0
    };
    if (::poll(&watch, 1, deadline_ms) <= 0) return false;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

inline bool same_mode(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

}  // namespace test_support
