#include "ish/mapped_input_posix.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/temporary_files_posix.h"

namespace ish {

namespace {

enum SlotState : int { k_free = 0, k_filling = 1, k_active = 2 };

// Claimed (free -> filling), filled, then published (active): the handler
// looks only at active slots. Lock-free atomics are safe to read in a
// signal handler, whichever thread it runs on.
struct Slot {
  std::atomic<int> state{k_free};
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;  // page-aligned, as the mapping is
  std::atomic<bool> faulted{false};
};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

Slot g_slots[k_mapped_ranges];
std::uintptr_t g_page_size = 4096;  // set before the handler is installed

// Zero pages over [page, end) of a mapping. mmap is a plain system call on
// this host: nothing in it takes a lock that the interrupted code could hold.
bool map_zeros(std::uintptr_t page, std::uintptr_t end) {
  void* wanted = reinterpret_cast<void*>(page);
  void* got = ::mmap(wanted, end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  return got == wanted;
}

extern "C" void on_bus_error(int, siginfo_t* info, void*) {
  const int saved_errno = errno;
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Slot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) != k_active) continue;
    if (at < slot.begin || at >= slot.end) continue;
    // The file ends before `at` now, and so before every later page: all
    // of them read as zeros from here on.
    if (map_zeros(at & ~(g_page_size - 1), slot.end)) {
      slot.faulted.store(true, std::memory_order_release);
      errno = saved_errno;
      return;  // the read is made again, and finds a zero byte
    }
    break;
  }
  // Not a log's pages: the default action, once the read is made again.
  platform::remove_temporaries();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
  errno = saved_errno;
}

}  // namespace

bool MappedRange::enter(const void* address, std::size_t size) {
  forget();
  const auto begin = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t end = (begin + size + g_page_size - 1) & ~(g_page_size - 1);
  for (std::size_t i = 0; i < k_mapped_ranges; ++i) {
    int expected = k_free;
    if (!g_slots[i].state.compare_exchange_strong(expected, k_filling, std::memory_order_acquire))
      continue;
    g_slots[i].begin = begin;
    g_slots[i].end = end;
    g_slots[i].faulted.store(false, std::memory_order_relaxed);
    g_slots[i].state.store(k_active, std::memory_order_release);
    m_slot = static_cast<int>(i);
    return true;
  }
  return false;
}

void MappedRange::forget() {
  if (m_slot < 0) return;
  g_slots[m_slot].state.store(k_free, std::memory_order_release);
  m_slot = -1;
}

bool MappedRange::faulted() const {
  return m_slot >= 0 && g_slots[m_slot].faulted.load(std::memory_order_acquire);
}

void survive_faults_in_mapped_inputs() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  g_page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
}

}  // namespace ish
