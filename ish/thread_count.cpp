#include "ish/thread_count.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "ish/processors.h"

namespace ish {

unsigned thread_count_for(unsigned allowed, std::optional<std::string_view> setting) {
  allowed = std::max(allowed, 1u);
  if (!setting) return allowed;
  unsigned asked = 0;
  const char* end = setting->data() + setting->size();
  const auto [at, error] = std::from_chars(setting->data(), end, asked);
  if (error != std::errc() || at != end || asked == 0) return allowed;
  return std::min(asked, allowed);
}

unsigned thread_count() {
  const char* setting = std::getenv("ISH_THREADS");
  return thread_count_for(platform::allowed_processors(),
                          setting ? std::optional<std::string_view>(setting) : std::nullopt);
}

}  // namespace ish
