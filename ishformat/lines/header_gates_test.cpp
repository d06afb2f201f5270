#include "ishformat/lines/header_gates.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ishformat/codec/alphabets.h"
#include "ishformat/codec/jis7.h"
#include "ishformat/lines/alphabet_runs.h"
#include "ishformat/lines/line_recovery.h"
#include "tests/support/random.h"

namespace ish::lines {
namespace {

// Takes nothing and notes the kind of every run the reader offers that a
// codec could take (a run of its alphabet; a header's codec rejects any
// other byte): what a quick test rules out must never be offered so,
// whatever the check would say.
class OfferedKinds final : public RecordTarget {
 public:
  std::optional<Mode> data_mode() const override { return std::nullopt; }
  bool wants_jis8_headers() const override { return true; }
  bool check(RecordKind kind, std::string_view text, unsigned char*) override {
    const ByteSet& set = kind == RecordKind::jis8_header ? jis8_bytes() : jis7_bytes();
    for (const char c : text) {
      if (!set[static_cast<unsigned char>(c)]) return false;
    }
    if (kind == RecordKind::jis7_header) jis7 = true;
    if (kind == RecordKind::jis8_header) jis8 = true;
    return false;
  }
  void take(const Match&, const unsigned char*) override {}

  bool jis7 = false;
  bool jis8 = false;
};

// A line of `length` bytes for the tests to probe: runs of one alphabet
// (jis7, jis8, EUC-JP kanji and katakana codes), a "!" and a "#" near its
// end, a byte outside the run here and there, and now and then a piece of
// a web page's markup or a UTF-8 character.
std::string probe_line(test_support::Random& random, std::size_t length) {
  std::string line;
  const unsigned style = static_cast<unsigned>(random.below(4));
  while (line.size() < length) {
    switch (style) {
      case 0:
        line += k_jis7_alphabet[random.below(k_jis7_alphabet.size())];
        break;
      case 1:
        line += static_cast<char>(k_j8_symbols[random.below(k_j8_symbols.size())]);
        break;
      case 2:
        if (random.below(3) == 0) {
          line += static_cast<char>(0xA1 + random.below(0x5E));
          line += static_cast<char>(0xA1 + random.below(0x5E));
        } else if (random.below(4) == 0) {
          line += '\x8E';
          line += static_cast<char>(0xA1 + random.below(0x3F));
        } else {
          line += static_cast<char>(k_j8_symbols[random.below(71)]);  // its ASCII ones
        }
        break;
      default:
        line += static_cast<char>(0x21 + random.below(0x5E));
        break;
    }
  }
  line.resize(length);
  for (const char mark : {'!', '#'}) {
    const std::size_t back = random.below(std::min<std::size_t>(length, 90)) + 1;
    if (random.below(4) != 0) line[length - back] = mark;
  }
  for (std::size_t n = random.below(3); n > 0; --n) {
    static constexpr char k_breakers[] = {'.', '`', ' ', '"', '\x80', '\xFF', '\x8F', '0'};
    line[random.below(length)] = k_breakers[random.below(sizeof k_breakers)];
  }
  if (random.below(8) == 0) {
    static constexpr std::string_view k_pieces[] = {"<b>",  "&lt;",         "<!x>",  "&#33;",
                                                    "</p>", "\xE3\x81\x82", "&amp;", "<br/"};
    const std::string_view piece = k_pieces[random.below(std::size(k_pieces))];
    if (piece.size() < length)
      line.replace(random.below(length - piece.size()), piece.size(), piece);
  }
  return line;
}

// Lines of every length up to past two headers, the "!" and "#" of
// headers near their ends, each followed by a line that may go on with
// their runs: a kind the quick tests rule out is never offered by the
// reading of the line's rest.
TEST(HeaderGates, NeverRuleOutAKindTheReadingOffers) {
  test_support::Random random(29);
  for (int round = 0; round < 40000; ++round) {
    const std::size_t length = 1 + random.below(170);
    std::string text = probe_line(random, length);
    const bool crlf = random.below(2) == 0;
    text += crlf ? "\r\n" : "\n";
    const std::size_t next_begin = text.size();
    std::string next = probe_line(random, 1 + random.below(100));
    if (random.below(3) == 0) next = text.substr(0, std::min(length, next.size()));
    text += next + "\n";
    const LogText log{text, false};
    const LineSpan line = line_at(log, 0);
    ASSERT_EQ(line.next, next_begin);

    OfferedKinds offered;
    RestOfLine rest;
    read_rest(log, line, rest, offered);
    const bool clean = random.below(2) == 0;
    const HeaderChances chances = could_hold_headers(log, line, clean, true, true);
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << text);
    EXPECT_TRUE(chances.jis7 || !offered.jis7);
    EXPECT_TRUE(chances.jis8 || !offered.jis8);
    EXPECT_EQ(chances.jis7, could_hold_jis7_header(log, line, clean));
    EXPECT_EQ(chances.jis8, could_hold_jis8_header(log, line, clean));
  }
}

}  // namespace
}  // namespace ish::lines
