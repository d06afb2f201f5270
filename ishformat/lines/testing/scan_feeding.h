#pragma once
// A header scan fed a whole text as a reading program feeds it: read after
// read into the room the scan offers, then the end of the input.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

#include "ishformat/lines/header_scan.h"

namespace ish::lines::testing {

// `text` in reads of at most `step` bytes (and never more than the room
// offered), then finish().
inline void feed_scan(HeaderScan& scan, std::string_view text,
                      std::size_t step = std::numeric_limits<std::size_t>::max()) {
  while (!text.empty()) {
    const auto room = scan.room();
    const std::size_t n = std::min({room.size(), step, text.size()});
    std::memcpy(room.data(), text.data(), n);
    scan.filled(n);
    text.remove_prefix(n);
  }
  scan.finish();
}

}  // namespace ish::lines::testing
