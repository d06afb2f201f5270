#include "vexlo/host/console_output_posix.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform::console_output {

namespace {

constexpr int k_output = STDOUT_FILENO;
constexpr std::size_t k_room = 4 * k_chunk;
// U+FFFD in UTF-8.
constexpr char k_replacement[] = "\xEF\xBF\xBD";

// Everything a handler reads is here, published with plain stores of
// sig_atomic_t after a signal fence: the bytes up to g_size are complete
// whenever a handler sees that size.
char g_buffer[k_room];
volatile std::sig_atomic_t g_size = 0;  // bytes in the buffer
volatile std::sig_atomic_t g_done = 0;  // of those, already written
volatile std::sig_atomic_t g_flushing = 0;
volatile std::sig_atomic_t g_deferred = 0;
volatile std::sig_atomic_t g_lead_held = 0;

// Waits until standard output takes bytes again; false when it never will.
bool await_output() {
  struct pollfd watch {
    k_output, POLLOUT, 0
  };
  for (;;) {
    const int ready = ::poll(&watch, 1, -1);
    if (ready > 0) return (watch.revents & (POLLNVAL | POLLERR)) == 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool write_bytes(const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::write(k_output, bytes + done, size - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (!(wrote < 0 && errno == EINTR) &&
               !(wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && await_output())) {
      return false;
    }
  }
  return true;
}

// Writes the bytes from g_done to g_size, moving g_done after every write
// so that nothing is written twice. Async-signal-safe.
void write_pending() {
  for (;;) {
    const auto size = static_cast<std::size_t>(g_size);
    const auto done = static_cast<std::size_t>(g_done);
    std::atomic_signal_fence(std::memory_order_acquire);
    if (done >= size) return;
    const ssize_t wrote = ::write(k_output, g_buffer + done, size - done);
    if (wrote > 0) {
      g_done = static_cast<std::sig_atomic_t>(done + static_cast<std::size_t>(wrote));
    } else if (!(wrote < 0 && errno == EINTR) &&
               !(wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && await_output())) {
      return;  // standard output is gone; what is left cannot be shown
    }
  }
}

}  // namespace

std::string_view append(std::string_view bytes) {
  const auto size = static_cast<std::size_t>(g_size);
  const std::size_t taken = std::min(bytes.size(), k_room - size);
  std::memcpy(g_buffer + size, bytes.data(), taken);
  std::atomic_signal_fence(std::memory_order_release);
  g_size = static_cast<std::sig_atomic_t>(size + taken);
  return bytes.substr(taken);
}

std::size_t pending() { return static_cast<std::size_t>(g_size - g_done); }

void set_lead_held(bool held) { g_lead_held = held ? 1 : 0; }

int flush() {
  g_flushing = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  write_pending();
  g_size = 0;
  g_done = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_flushing = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const int deferred = g_deferred;
  g_deferred = 0;
  return deferred;
}

bool defer_during_flush(int sig) {
  if (!g_flushing) return false;
  if (!g_deferred) g_deferred = sig;
  return true;
}

void write_out_from_handler() {
  const int saved = errno;
  write_pending();
  if (g_lead_held) write_bytes(k_replacement, sizeof k_replacement - 1);
  errno = saved;
}

}  // namespace platform::console_output
