#pragma once
// PMarc's two methods (the CP/M and MSX archiver). Both send literals as
// places in the recency list (recency_list.h); copies are (length, offset)
// with offset 0 the byte just written.
//
//   -pm2-  8 KB window, initially spaces. Main symbols 0-28 read with a
//          canonical code sent in the stream: 0-7 a literal (a group of
//          places and extra bits), 8 a copy of 2 with a 6-bit offset, 9-27
//          copies of 3 to 256 (the longer ones with extra length bits)
//          whose offset is an offset class (a second canonical code, of 5
//          to 8 classes as the output grows) and 6 to 12 extra bits, 28
//          256 copies of the last byte. The main table (5-bit count, 3-bit
//          shortest length, 3-bit entry width, the entries) and the offset
//          table (3 bits per class) come first; the offset table again
//          after 1 KB and 2 KB, and after 4 KB and every 4 KB from 8 KB on
//          a bit says whether a new main table (and offset table) follows.
//          Symbols 29 and 30, an empty or over-full code and a bit pattern
//          of no code are damage, and so is packed data that runs out.
//   -pm1-  copies reach at most 10816 bytes back, never before the first
//          byte (such a copy is damage, the only one). A 5-bit selector
//          picks one of 32 fixed codes for the literals' place groups.
//          Then commands: a 0 bit and a copy, or a 1 bit, a run of 1 to 216
//          literals and (below 216) a copy without a command bit. Copies
//          are a class (its fixed code depends on the output so far),
//          lengths 2 to 244 in a fixed code, and offset bits whose number
//          grows with the output. Past the end of the packed data the
//          stream goes on with 0 bits: archivers leave out the copy after
//          a final run, so running out is no damage.

#include <memory>

#include "lzhdecode/lzh_decoder.h"

namespace lzhdecode {

std::unique_ptr<Decoder> make_pm1_decoder(ByteSource& source, std::uint64_t length);
std::unique_ptr<Decoder> make_pm2_decoder(ByteSource& source, std::uint64_t length);

}  // namespace lzhdecode
