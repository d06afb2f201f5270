#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "ish/background_writer.h"

namespace ish {

BackgroundWriter::BackgroundWriter(int fd) : m_fd(fd), m_thread([this] { run(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

void BackgroundWriter::write(std::vector<unsigned char>& buffer) { queue(buffer, true); }

void BackgroundWriter::write_once(std::vector<unsigned char>& bytes) { queue(bytes, false); }

void BackgroundWriter::queue(std::vector<unsigned char>& buffer, bool keep_room) {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return !m_has_queued; });
  std::swap(m_queued, buffer);
  m_has_queued = true;
  m_keep_queued = keep_room;
  if (keep_room) std::swap(buffer, m_spare);  // else the spare waits for the next buffer
  buffer.clear();
  lock.unlock();
  m_changed.notify_all();
}

bool BackgroundWriter::wait(std::string& error) {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return !m_has_queued && !m_busy; });
  error = m_error;
  return m_error.empty();
}

void BackgroundWriter::run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_stop || m_has_queued; });
    if (!m_has_queued) return;  // stopped with nothing left
    std::vector<unsigned char> bytes = std::move(m_queued);
    const bool keep_room = m_keep_queued;
    m_queued = {};
    m_has_queued = false;
    m_busy = true;
    const bool failed = !m_error.empty();
    lock.unlock();
    m_changed.notify_all();
    std::string error;
    std::span<const unsigned char> left(bytes);
    while (!failed && !left.empty() && error.empty()) {
      const ssize_t n = ::write(m_fd, left.data(), left.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::strerror(errno);
      } else {
        left = left.subspan(static_cast<std::size_t>(n));
      }
    }
    lock.lock();
    if (m_error.empty()) m_error = error;
    m_busy = false;
    if (keep_room && m_spare.capacity() < bytes.capacity()) m_spare = std::move(bytes);
    m_changed.notify_all();
  }
}

}  // namespace ish
