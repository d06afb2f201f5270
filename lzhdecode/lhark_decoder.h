#pragma once
// LHARK's -lh7-: the block layout of the standard -lh7- (a 16-bit command
// count, the pre-code, the main code, the offset code) over a 64 KB window
// that starts as spaces, with other symbols:
//
//   main symbols 0-288: 0-255 a literal byte; 256-263 a copy of 3 to 10
//     bytes; 264-287 a copy whose length takes (s - 264) / 4 + 1 more
//     bits over the base (4 + s % 4) * 2^((s - 264) / 4 + 1) + 3; 288 a
//     copy of 514 bytes.
//   offset symbols 0-31, the offset code's count and single symbol in 6
//     bits: q below 4 the offset q; otherwise (q - 2) / 2 more bits over
//     (2 + q % 2) * 2^((q - 2) / 2). The distance back is the offset + 1.
//
// Such a member is told from a standard -lh7- by its header alone: level 1
// with the OS id 0x20 (is_lhark_lh7() in lzh_decoder.h).
//
// Refused as damaged: a command count of 0, a main count above 289, a run
// of zero lengths past the count, a pre-code symbol of 19 or more, an
// offset symbol of 32 or more, and every code the tables cannot hold.

#include <memory>

#include "lzhdecode/lzh_decoder.h"

namespace lzhdecode {

std::unique_ptr<Decoder> make_lhark_decoder(ByteSource& source, std::uint64_t length);

}  // namespace lzhdecode
