#pragma once
// Quick tests that pass over the lines of a log that cannot hold a header of
// one kind, so that the reading of every line for headers costs little
// more than a byte search: each is false only where reading the line with
// read_line() for that kind alone cannot find one (the fuzz target of the
// line reader holds them to it).
//
// A header starts with its "!" or "#" byte, which no reading makes out of
// other bytes but a web page's, out of a numeric entity ("&#33;", itself
// with a "#"), and a header joined from a short line and the next one
// starts in the short one: a line without one (nor "&#", for "!" headers)
// holds nothing of that kind.
// A line free of control bytes (a CR at its end aside) reads the same as it
// stands and as a screen shows it, so for such a line a few tests on its
// bytes (and, for "#" headers, on its EUC-JP reading) tell whether reading
// it could find anything.

#include "ishformat/lines/line_recovery.h"

namespace ish::lines {

// Whether reading `line` could find a "!" header: a "!" with 77 jis7
// characters after it, or a short line that ends in a "!" and jis7
// characters which the next line's leading ones make long enough.
// (`clean`: the line is known to have no byte dropped but its line end.)
bool could_hold_jis7_header(const LogText& text, const LineSpan& line, bool clean = false);

// Whether reading `line` could find a "#" header: a "#" with 78 jis8
// characters after it in one of its readings, or a short reading that ends
// in a "#" and half a header of jis8 characters.
bool could_hold_jis8_header(const LogText& text, const LineSpan& line, bool clean = false);

// Both tests in one look at the line: a kind not asked for (`jis7`,
// `jis8` false) comes back false.
struct HeaderChances {
  bool jis7 = false;
  bool jis8 = false;
};
HeaderChances could_hold_headers(const LogText& text, const LineSpan& line, bool clean, bool jis7,
                                 bool jis8);

}  // namespace ish::lines
