#pragma once
// The one owner of an open file in every program: a descriptor, closed
// when its owner goes. On POSIX it is the system's descriptor; on Windows
// a C runtime descriptor over the file's handle (see unique_fd_win32.h), so
// that every host keeps an int and the interfaces stay the same.

#include <utility>

namespace platform {

// Closes `fd` with the host's call; false, with errno set, when the
// system reports that the close failed (on a file being written: bytes
// that may not have reached it).
bool close_fd(int fd);

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes `fd` over; a negative value holds nothing.
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(m_fd, -1); }
  // Closes what is held (a failure goes unnoticed) and takes `fd` over.
  void reset(int fd = -1) {
    if (m_fd >= 0) close_fd(m_fd);
    m_fd = fd;
  }
  // Closes now, for a writer that must know: false, with errno set, when
  // the close failed. Holds nothing afterwards; true when nothing was held.
  bool close() { return m_fd < 0 || close_fd(release()); }

 private:
  int m_fd = -1;
};

}  // namespace platform
