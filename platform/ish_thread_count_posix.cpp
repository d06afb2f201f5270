#include <sched.h>

#include <cstdlib>
#include <thread>

#include "ish/thread_count.h"

namespace ish {

unsigned thread_count() {
  unsigned allowed = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    allowed = static_cast<unsigned>(CPU_COUNT(&set));
  } else {
    allowed = std::thread::hardware_concurrency();
  }
  const char* setting = std::getenv("ISH_THREADS");
  return thread_count_for(allowed,
                          setting ? std::optional<std::string_view>(setting) : std::nullopt);
}

}  // namespace ish
