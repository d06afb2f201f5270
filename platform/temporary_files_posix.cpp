#include "platform/temporary_files_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t k_slots = k_temporary_entries;
constexpr std::size_t k_name_size = 64;  // a temporary name with room to spare

enum SlotState : int { k_free = 0, k_filling = 1, k_active = 2 };

// A slot is claimed (free -> filling), filled, then published (active); the
// handler reads only active slots. Lock-free atomics are safe to read in a
// signal handler, also when another thread is at work on the table.
struct Slot {
  std::atomic<int> state{k_free};
  int dir = -1;
  char name[k_name_size] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);

Slot g_slots[k_slots];

constexpr int k_fatal_signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE};

extern "C" void remove_and_die(int signal_number) {
  const int saved_errno = errno;
  remove_temporaries();
  // Die of the same signal, so that the parent sees how the program ended.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal_number);
  errno = saved_errno;  // not reached for these signals
}

}  // namespace

void remove_temporaries() noexcept {
  for (Slot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) == k_active) ::unlinkat(slot.dir, slot.name, 0);
  }
}

bool TemporaryEntry::enter(int dir, const char* name) {
  forget();
  const std::size_t length = std::strlen(name);
  if (length >= k_name_size) return false;
  for (std::size_t i = 0; i < k_slots; ++i) {
    int expected = k_free;
    if (!g_slots[i].state.compare_exchange_strong(expected, k_filling, std::memory_order_acquire))
      continue;
    g_slots[i].dir = dir;
    std::memcpy(g_slots[i].name, name, length + 1);
    g_slots[i].state.store(k_active, std::memory_order_release);
    m_slot = static_cast<int>(i);
    return true;
  }
  return false;
}

void TemporaryEntry::forget() {
  if (m_slot < 0) return;
  g_slots[m_slot].state.store(k_free, std::memory_order_release);
  m_slot = -1;
}

void remove_temporaries_on_signals() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
  struct sigaction action {};
  action.sa_handler = remove_and_die;
  sigemptyset(&action.sa_mask);
  for (const int s : k_fatal_signals) sigaddset(&action.sa_mask, s);
  for (const int s : k_fatal_signals) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

}  // namespace platform
