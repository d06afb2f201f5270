// Fuzzes the log line reader: whatever the bytes, reading every line whole
// (read_line) and the two fast readings must agree. The decoder's reading
// takes each line as it stands and sends only the lines that fail through
// the fall-backs; vexlo's header scan passes over lines its tests rule out,
// and reads the text in pieces of any size. The first input byte picks the
// data mode and the size of the pieces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ishformat/lines/header_scan.h"
#include "ishformat/lines/testing/recording_target.h"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

struct Header {
  std::string line;
  ish::lines::Found found;
  bool operator==(const Header&) const = default;
};

class Collected final : public ish::lines::HeaderLines {
 public:
  void header_line(std::string_view line, ish::lines::Found found) override {
    headers.push_back({std::string(line), found});
  }
  std::vector<Header> headers;
};

std::vector<Header> scanned(std::string_view text, std::size_t step, bool every_line) {
  Collected out;
  ish::lines::HeaderScan scan(out);
  if (every_line) scan.read_every_line();
  while (!text.empty()) {
    const auto room = scan.room();
    const std::size_t n = std::min({room.size(), step, text.size()});
    std::memcpy(room.data(), text.data(), n);
    scan.filled(n);
    text.remove_prefix(n);
  }
  scan.finish();
  return out.headers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  using namespace ish::lines;
  const auto mode = static_cast<ish::Mode>(data[0] & 3);
  const std::size_t step = 1 + (data[0] >> 2) * 97u;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool cr_only = is_cr_only(text);

  const testing::RecordingTarget target(mode, true);
  require(testing::read_fast(text, target, cr_only) == testing::read_all(text, target, cr_only));

  const auto every_line = scanned(text, text.size() + 1, true);
  require(scanned(text, text.size() + 1, false) == every_line);
  require(scanned(text, step, false) == every_line);
  return 0;
}
