#pragma once
// Where a carriage return inside a line ends a line of its own. An encoder's
// text saved with CR line ends and then pasted into a log of CR LF or LF
// lines stands between two line feeds as one long line: the header, data
// and check lines one after another, a lone CR (one not followed by LF)
// after each. Such a CR is a line end, not a terminal's return to the start
// of its line: a lone CR ends a line when the piece before it or the piece
// after it (the bytes up to the next CR or LF) is a whole encoded line by
// itself: exactly the length of one, no byte a reading drops, a header
// line the header parser takes, or a data line that decodes in some mode
// and passes its check word. Every other CR inside a line (a pager's prompt
// overwritten, an overstrike, a colour sequence's neighbour) stays inside
// it, read as the screen showed it.
//
// The pieces are cut by every lone CR whether it ends a line or not, and a
// CR's decision looks at its two pieces only: so the lines found from any
// line start on (a line feed's end, or a CR that ended a line) are the same
// whichever line start a reading began at, and a line feed always ends a
// line. A reading in parts cut at line feeds finds the lines a reading of
// the whole text finds. Each CR costs a look at its two pieces: linear in
// the text.

#include <cstddef>
#include <string_view>

namespace ish::lines {

// The end of the line that begins at `begin`, in a log whose lines end at
// LF, where `lf` (at most bytes.size()) is the next LF at or after `begin`
// (bytes.size() when there is none): the lone CR that ends the line first,
// or `lf`. `from` (in [begin, lf]) is where the search for CRs starts: no CR
// stands in [begin, from).
std::size_t record_return_end(std::string_view bytes, std::size_t begin, std::size_t from,
                              std::size_t lf);

}  // namespace ish::lines
