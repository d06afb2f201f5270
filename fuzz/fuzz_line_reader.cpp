// Fuzzes the log line reader: whatever the bytes, reading every line whole
// (read_line) and the two fast readings must agree. The decoder's reading
// takes each line as it stands and passes over the kinds of record the
// quick tests rule out; vexlo's header scan passes over lines its tests
// rule out, and reads the text in pieces of any size. And the decoder's
// result is the same with one thread and with several, the text cut into
// chunks of any size. The first input byte picks the data mode, the size of
// the pieces and of the chunks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ish/decode/log_decoder.h"
#include "ishformat/lines/header_scan.h"
#include "ishformat/lines/testing/recording_target.h"
#include "ishformat/lines/testing/scan_feeding.h"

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

// The fields of the decoded pieces that a reading can change.
bool same_pieces(const std::vector<ish::DecodedPiece>& a, const std::vector<ish::DecodedPiece>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a[i].header.same_record(b[i].header) || a[i].status != b[i].status ||
        a[i].data != b[i].data || a[i].repaired_lines != b[i].repaired_lines ||
        a[i].first_bad_block != b[i].first_bad_block || a[i].mangled_lines != b[i].mangled_lines ||
        a[i].euc_jp != b[i].euc_jp || a[i].iso_2022_jp != b[i].iso_2022_jp)
      return false;
  }
  return true;
}

std::vector<Header> scanned(std::string_view text, std::size_t step, bool every_line) {
  Collected out;
  ish::lines::HeaderScan scan(out);
  if (every_line) scan.read_every_line();
  ish::lines::testing::feed_scan(scan, text, step);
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

  const std::span<const unsigned char> bytes(data + 1, size - 1);
  const std::size_t chunk = 1 + (data[0] >> 2) * 13u;
  require(same_pieces(ish::decode_log_in_chunks(bytes, 3, chunk), ish::decode_log(bytes, 1)));
  return 0;
}
