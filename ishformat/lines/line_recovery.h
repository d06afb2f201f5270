#pragma once
// The log line reader: turns a saved terminal session back into the lines
// an encoder wrote. ish's decoder and vexlo's header scan read logs through
// it, so that every file one of them finds the other finds too.
//
// A line is first read as it stands: split at LF, every byte below 0x20 and
// 0x7F dropped (what the format asks of a decoder); a line with an ESC, a
// backspace or a carriage return among its first characters is read as the
// screen showed it first, and as it stands only when that finds nothing.
// Only a line that does not decode so goes through the fall-backs:
//  - the line as the format's plain reading sees it (carriage returns
//    dropped) is searched for a header at every place, not only at its
//    start (a header past the first 255 characters of a long line, or
//    across a carriage return);
//  - each piece between carriage returns (a terminal's overwrites: a pager
//    prompt, blanks, then the line) is taken as the screen showed it:
//    control sequences removed whole, backspaces overstriking;
//  - a piece that does not decode at its start is searched for a run of the
//    record's line length that decodes and passes its check word (a quote
//    prefix, indentation, a chat prefix, a prompt glued in front);
//  - a piece too short for a record is tried joined with the next one (a
//    line a mailer wrapped), for a record that keeps at least half of its
//    characters in the short piece;
//  - a piece that yields nothing is read as EUC-JP, then as ISO-2022-JP,
//    turned back into Shift_JIS (kanji_recoding.h), and all of the above
//    tried again, for the records a host's conversion changes: "#" headers
//    and data lines of the 8-bit modes ("!" headers are ASCII, which no
//    conversion touches).
// Each kind of record (a "!" header, a "#" header, a data line of the mode
// looked for) is searched for on its own, the first reading that finds one
// of that kind ending its search: what is found of one kind never depends
// on the others looked for, so every reader that looks for a kind, with
// the same check of it, finds the same records of that kind.
// A log whose first 64 KB hold a carriage return but no line feed was saved
// with CR line ends: its lines end at CR. In any other log a CR alone ends
// a line only beside a whole encoded line (record_returns.h: text saved
// with CR line ends and pasted in).
//
// Every reading is linear in the line: a piece's escape sequences are
// parsed once, front to back, and the records of a line are handed on a
// piece at a time (every record a piece's searches find begins in it), so
// what is held is the records of one piece, not of the whole line.
//
// The reader only proposes: the caller's RecordTarget says whether a run is
// a record (decoding it and testing its check word) and takes the records
// in text order, told how each was found. What was found inside a line or
// by joining lines is the reader's guess; the decoder takes such a line only
// where its block still lacks one of that number, and the block checks and
// the file CRC have the last word.

#include <cstddef>
#include <optional>
#include <string_view>

#include "ishformat/codec/line_codec.h"
#include "ishformat/lines/alphabet_runs.h"
#include "ishformat/lines/header_marks.h"
#include "ishformat/lines/kanji_recoding.h"

namespace ish::lines {

// A log's text and where its lines end.
struct LogText {
  std::string_view bytes;
  bool cr_only = false;  // lines end at CR (and at LF)
};

inline constexpr std::size_t k_line_end_probe = 64 << 10;

// Whether a log whose text begins with `start` was saved with CR line ends:
// its first k_line_end_probe bytes hold a CR and no LF.
bool is_cr_only(std::string_view start);

// One line: bytes [begin, end) of the text, without its line end; the next
// line begins at `next`.
struct LineSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

// The line that begins at `at` (before the end of the text). Lines end at
// LF, in a log saved with CR line ends at CR too, and at a lone CR beside a
// whole encoded line (record_returns.h).
LineSpan line_at(const LogText& text, std::size_t at);

// Where the line after the first LF at or after `at` begins (in a log saved
// with CR line ends, after the first CR or LF), or the text's end: a line
// start that every reading meets, wherever it began, so a place to cut the
// text into parts read apart.
std::size_t line_feed_after(const LogText& text, std::size_t at);

// How a record was found.
enum class Found : unsigned char {
  plain,   // the line as it stands
  screen,  // a piece of the line as a terminal showed it, or in another kanji code
  inside,  // a run inside a longer line or piece
  joined,  // a short piece joined with the next one
};

struct Match {
  RecordKind kind = RecordKind::data;
  Found found = Found::plain;
  Recoding recoding = Recoding::none;
  std::size_t at = 0;     // text offset of its first character
  std::size_t after = 0;  // text offset of the line after the one it ends on
};

// Room a target keeps for each record it accepted until it takes it.
inline constexpr std::size_t k_store_size = 96;

// Lines after a short piece's own that the piece it is joined with may be
// on (empty pieces are passed over): a reader in parts needs this many
// whole lines after a line before it reads it.
inline constexpr int k_join_reach = 4;

// What the reader looks for in a line, and who takes what it finds.
class RecordTarget {
 public:
  virtual ~RecordTarget() = default;
  // The mode of the data lines looked for; none when only headers are.
  virtual std::optional<Mode> data_mode() const = 0;
  // Whether "#" (jis8-coded) headers are looked for; "!" ones always are.
  virtual bool wants_jis8_headers() const = 0;
  // Whether `text` (exactly the line length of `kind`) is a record of that
  // kind; what take() needs of it goes to `store` (k_store_size bytes).
  virtual bool check(RecordKind kind, std::string_view text, unsigned char* store) = 0;
  // One record that check() accepted; the records of a line come in text
  // order.
  virtual void take(const Match& match, const unsigned char* store) = 0;
};

// Characters of an encoded line of `kind` for `target`'s data mode.
std::size_t line_length(RecordKind kind, const RecordTarget& target);

// Reads one line: as it stands, then through the fall-backs if it does
// not decode so. What a plain reading of every line gives.
void read_line(const LogText& text, const LineSpan& line, RecordTarget& target);

// Whether a line is read as a screen showed it before it is read as it
// stands: an ESC, a backspace or a carriage return stands among its first
// characters, so that as it stands they would be read with the terminal's
// parameters in them.
bool screen_first(const LogText& text, const LineSpan& line);

// How the start of a line was read as it stands, for the reading of the
// rest of it.
struct RestOfLine {
  // The line is read as a screen showed it first (screen_first()): its
  // start as it stands is tried last, for each kind only when the search of
  // its first piece found none of that kind.
  bool screen_first = false;
  // The record its start held as it stood, taken already, and its length
  // in characters; null when it held none of the kinds looked for.
  const Match* first = nullptr;
  std::size_t first_length = 0;
  // The line has no byte dropped but its line end.
  bool clean = false;
  // The kinds the quick tests of header_gates.h rule out are passed over.
  bool quick = false;
};

// Whether read_rest() finds nothing to search in the rest of `line`: a
// clean line read with the quick tests, whose first record, a data line,
// leaves no room for a header after it, and that holds neither "!" nor "#"
// (header_marks.h). Inline, so that a caller passes over nearly every line
// of a log at once.
inline bool nothing_past_data(const LogText& text, const LineSpan& line, const RestOfLine& rest) {
  return rest.quick && rest.clean && rest.first && rest.first->kind == RecordKind::data &&
         line.end - line.begin < rest.first_length + k_jis7_header_line &&
         !has_header_mark(text.bytes.data() + line.begin, line.end - line.begin);
}

// The rest of a line: each kind of record looked for (a "!" header, a "#"
// header, a data line) searched on its own, so that what is found of one
// kind never depends on the others. For the kind of `first`: the records
// that follow it, headers further along a long line and the records in its
// pieces after a carriage return (cheap for a line that has neither room
// for another header nor a carriage return inside). For the other kinds:
// the fall-backs. A piece too short for a record is joined with the start
// of the text after the line: the k_join_reach lines after it must be
// within `text` unless the text ends there. What is found goes to `target`
// a piece at a time, in text order.
void read_rest(const LogText& text, const LineSpan& line, const RestOfLine& rest,
               RecordTarget& target);

// The fall-backs alone, for a line whose start held nothing as it stood
// (with `start_tried` false: a line read screen first): read_rest() with
// neither a first record nor the quick tests.
void recover_line(const LogText& text, const LineSpan& line, RecordTarget& target,
                  bool start_tried = true);

// For a line whose start decoded as it stands (`first`, its first
// `first_length` characters once the control bytes are dropped): the rest
// of the line, read_rest() without the quick tests.
void search_past_start(const LogText& text, const LineSpan& line, const Match& first,
                       std::size_t first_length, RecordTarget& target);

}  // namespace ish::lines
