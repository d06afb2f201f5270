#include <windows.h>

#include <bitset>
#include <cstdlib>
#include <thread>

#include "ish/thread_count.h"

namespace ish {

unsigned thread_count() {
  unsigned allowed = 0;
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != 0) {
    allowed = static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(process_mask).count());
  } else {
    allowed = std::thread::hardware_concurrency();
  }
  const char* setting = std::getenv("ISH_THREADS");
  return thread_count_for(allowed,
                          setting ? std::optional<std::string_view>(setting) : std::nullopt);
}

}  // namespace ish
