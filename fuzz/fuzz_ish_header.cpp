// Fuzzes the decoding of ISH header lines. The input is cut into lines as
// the log scan hands them over (a piece ends after a line feed or after 255
// bytes) and every piece goes through one decoder, in order, so the repeat
// test sees runs of equal and of differing headers. Each accepted piece is
// checked against what a header line may yield ("!" and "#" lines alike).
// Seeds (corpus/ish_header): line-* are the header lines of the ISH test
// vectors in tests/data/ish; hand-* are made by hand: names with "/", "\",
// "..", blanks, a zero byte and Shift-JIS characters with a 0x5C trail byte,
// kinds 1 and 2, a wrong check word, repeated headers, text after the 78th
// character and a header that starts a second 255-byte piece.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "ishformat/codec/jis7.h"
#include "ishformat/codec/jis8.h"
#include "ishformat/file_header.h"
#include "vexlo/ish_header.h"

namespace {

constexpr std::size_t k_piece_limit = 255;
// Eight base-name bytes, the dot and three extension bytes.
constexpr std::size_t k_longest_name = 12;

void require(bool holds) {
  if (!holds) std::abort();
}

// Whether two decoders' last headers are the same: both none, or both the
// same record.
bool same_last(const std::optional<ish::HeaderLine>& a, const std::optional<ish::HeaderLine>& b) {
  return a.has_value() == b.has_value() && (!a || a->same_record(*b));
}

// What an accepted piece must satisfy: the name fits a file entry and comes
// only from the name fields, the record is what the piece's first 78
// characters encode, and the same piece offered again is a repeat.
void check_accepted(vexlo::IshHeaderDecoder& decoder, std::string_view piece,
                    const std::string& name) {
  require(name.size() <= k_longest_name);
  require(name.find('\0') == std::string::npos);

  const std::optional<ish::HeaderLine> last = decoder.last_ish_header();
  require(last.has_value());
  require(last->header.volume <= 1);
  require(ish::header_file_name(last->header) == name);

  // The "!" form is jis7-coded, the "#" form jis8-coded.
  const auto round_trip = [&](auto decoded, auto decode, auto encode) {
    require(decode(piece, decoded));
    require(last->record_size == decoded.size() &&
            std::equal(decoded.begin(), decoded.end(), last->record.begin()));
    const auto encoded = encode(decoded);
    auto again = decoded;
    require(decode(std::string_view(encoded.data(), encoded.size()), again));
    require(again == decoded);
  };
  if (piece[0] == '#') {
    round_trip(ish::Jis8Record{}, ish::decode_jis8, ish::encode_jis8);
  } else {
    round_trip(ish::Jis7Record{}, ish::decode_jis7, ish::encode_jis7);
  }

  require(!decoder.decode_ish_header_line(piece).has_value());
  require(same_last(decoder.last_ish_header(), last));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  vexlo::IshHeaderDecoder decoder;
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find('\n', start);
    end = end == std::string_view::npos ? input.size() : end + 1;
    if (end - start > k_piece_limit) end = start + k_piece_limit;
    const std::string_view piece = input.substr(start, end - start);
    start = end;

    const std::optional<ish::HeaderLine> before = decoder.last_ish_header();
    const auto name = decoder.decode_ish_header_line(piece);
    if (name) {
      check_accepted(decoder, piece, *name);
    } else {
      require(same_last(decoder.last_ish_header(), before));
    }
  }
  return 0;
}
