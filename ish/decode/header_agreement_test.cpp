// ish's decoder and vexlo's header scan read a log through the same line
// reader: every "!" header one of them finds the other finds too, however
// the log was mangled, and neither puts a header together from bytes that
// only a kanji reading placed side by side.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ish/decode/log_decoder.h"
#include "ish/encode/encoder.h"
#include "ishformat/lines/header_scan.h"
#include "ishformat/lines/testing/log_maker.h"
#include "ishformat/lines/testing/records.h"
#include "ishformat/lines/testing/scan_feeding.h"
#include "ishformat/testing/test_data.h"
#include "tests/damage/damaged_log.h"

namespace ish {
namespace {

using testing::bytes_of;

using Records = std::set<std::string>;

// The header records the decoder started its pieces from.
Records decoder_headers(const std::string& log) {
  Records records;
  for (const DecodedPiece& piece : decode_log(bytes_of(log), 1)) {
    records.insert(std::string(piece.header.record.begin(),
                               piece.header.record.begin() + piece.header.record_size));
  }
  return records;
}

class Collected final : public lines::HeaderLines {
 public:
  void header_line(std::string_view line, lines::Found) override {
    if (const auto header = parse_header_line(line)) {
      records.insert(
          std::string(header->record.begin(), header->record.begin() + header->record_size));
    }
  }
  Records records;
};

// The header records vexlo's scan hands on, the text fed a read at a time.
Records scan_headers(std::string_view text) {
  Collected out;
  lines::HeaderScan scan(out);
  lines::testing::feed_scan(scan, text);
  return out.records;
}

std::string header_of(const std::string& base) {
  return lines::testing::header_line(base, "TXT", Mode::jis7, 52);
}

// A header put together only by the EUC-JP reading: an SS3 code (which
// that reading turns into one blank) inside it, then a backspace. No
// screen showed it whole, and neither program takes it.
TEST(HeaderAgreement, NoHeaderFromAConvertedBlankAndABackspace) {
  const std::string h = header_of("SPLICED");
  const std::string log =
      "chat\n" + h.substr(0, 40) + "\x8F\xA1\xA1\b" + h.substr(40) + "\n" + "\xA4\xA2\n";
  EXPECT_TRUE(decoder_headers(log).empty());
  EXPECT_TRUE(scan_headers(log).empty());
}

// A backspace after converted bytes does not erase them, in either kanji
// reading: a header that only the conversion and a backspace put together
// is no header. What a screen showed overstruck (raw bytes a backspace
// moved back over) still reads, for both.
TEST(HeaderAgreement, ABackspaceStopsAtConvertedBytes) {
  const std::string h = header_of("OVER");
  const std::string front = h.substr(0, 40);
  const std::string back = h.substr(40);
  struct Case {
    const char* what;
    std::string log;
    bool found;
  };
  const Case cases[] = {
      {"EUC-JP half-width katakana (two bytes, one character), a backspace",
       front + "\x8E\xB6\b" + back + "\n", false},
      {"ISO-2022-JP katakana with a half-width form, a backspace",
       front + "\x1B$B%+\x1B(B\b" + back + "\n", false},
      {"ISO-2022-JP half-width katakana after SO, a backspace",
       front + "\x0E\x36\x0F\b" + back + "\n", true},
      {"raw bytes from 0x80 up, as many backspaces", front + "\xB4\xC1\b\b" + back + "\n", true},
      {"a byte in a kanji set, a backspace", front + "\x1B$B!\x1B(B\b" + back + "\n", true},
  };
  for (const Case& c : cases) {
    const Records decoded = decoder_headers(c.log);
    EXPECT_EQ(decoded, scan_headers(c.log)) << c.what;
    EXPECT_EQ(decoded.size(), c.found ? 1u : 0u) << c.what;
  }
}

// A header later on a line whose start is a data line of the file being
// read, overstruck on the way: the decoder looks for it as the scan does,
// whatever the data line before it.
TEST(HeaderAgreement, AHeaderAfterADataLineOnItsLine) {
  const std::string first = header_of("FIRST");
  const std::string second = header_of("SECOND");
  const std::string data = lines::testing::data_line(Mode::jis7, 1, 5);
  const std::string overstruck = second.substr(0, 40) + "x\b" + second.substr(40);
  for (const std::string& line : {data + overstruck, data + "\x1B[1m" + overstruck,
                                  data + "\r" + overstruck, data + "> " + overstruck}) {
    const std::string log = first + "\n" + line + "\n";
    const Records decoded = decoder_headers(log);
    EXPECT_EQ(decoded, scan_headers(log));
    EXPECT_EQ(decoded.size(), 2u);
  }
}

// Logs of every mode with headers, data lines and chatter, damaged in every
// way the line reader knows: the same headers for both.
TEST(HeaderAgreement, SameHeadersInMangledLogs) {
  for (unsigned seed = 0; seed < 60; ++seed) {
    const Mode mode = static_cast<Mode>(seed % 4);
    lines::testing::LogMaker maker(seed, seed % 4, mode);
    const std::string log = maker.make(300);
    EXPECT_EQ(decoder_headers(log), scan_headers(log)) << "seed " << seed;
  }
}

// Encoded files in logs damaged as hosts, terminals and mailers damage
// them: the same headers for both.
TEST(HeaderAgreement, SameHeadersInDamagedEncodedLogs) {
  EncodeSettings s;
  s.display_name = "agree.bin";
  s.short_name = short_name_for(s.display_name);
  for (const Mode mode : {Mode::jis7, Mode::jis8, Mode::sjis, Mode::nonkana}) {
    s.mode = mode;
    StringSink out;
    encode_file(bytes_of(testing::random_bytes(5000, 3)), s, out);
    for (const damage::Kind kind : damage::every_kind()) {
      const std::string log = damage::damaged_log(out.text(), kind, 7);
      Records decoded;
      for (const std::string& record : decoder_headers(log)) {
        if (record.size() == 63 && log.find('!') != std::string::npos) decoded.insert(record);
      }
      EXPECT_EQ(decoded, scan_headers(log)) << damage::name_of(kind);
    }
  }
}

// Files saved with CR line ends pasted into a CR LF log, one after another
// on one line longer than the scan's buffer: every header in it, past the
// buffer too, is found by both.
TEST(HeaderAgreement, CrEndedFilesOnALineLongerThanTheScansBuffer) {
  std::string log = "chat\r\n";
  const Mode modes[] = {Mode::jis8, Mode::sjis, Mode::jis7, Mode::nonkana};
  for (std::size_t i = 0; i < std::size(modes); ++i) {
    EncodeSettings s;
    s.mode = modes[i];
    s.display_name = "f" + std::to_string(i) + ".bin";
    s.short_name = short_name_for(s.display_name);
    StringSink out;
    encode_file(bytes_of(testing::random_bytes(i == 0 ? 250000 : 20000, 40 + i)), s, out);
    for (const char c : out.text()) {
      if (c != '\r') log += c == '\n' ? '\r' : c;
    }
  }
  log += "chat\r\n";
  ASSERT_GT(log.find('\n', 8), lines::HeaderScan::k_buffer);
  const Records decoded = decoder_headers(log);
  EXPECT_EQ(decoded.size(), std::size(modes));
  EXPECT_EQ(scan_headers(log), decoded);
}

}  // namespace
}  // namespace ish
