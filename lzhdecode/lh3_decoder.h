#pragma once
// -lh3-: LZSS over an 8 KB window that starts as spaces, coded in blocks
// of static Huffman codes. A block is its symbol count (16 bits) and two
// codes, each sent as code lengths:
//
//   the character code (286 symbols): for each symbol 1 bit, and after a
//     1 four bits u for the length u + 1. When the first three lengths are
//     all 1, reading stops and 9 bits give the single symbol (no bits per
//     code).
//   a flag bit; 1: the position code (128 symbols), each length in 4 bits,
//     the first three all 1 again meaning a single symbol in 7 bits; 0: the
//     fixed position code (lengths 2, 4 x2, 5 x3, 6 x7, 7 x18, 8 x47, 9 x50).
//
// Then the block's symbols: 0-255 a literal byte, 256-284 a copy of s - 253
// bytes, 285 and 8 more bits e a copy of 32 + e bytes; a copy's position
// symbol v and 6 more bits u give the offset 64 v + u, the distance back
// that + 1.
//
// Refused as damaged: a symbol count of 0, a single character symbol above
// 285, and every code that does not fill its code space exactly (an empty
// position code fails only when it is used).

#include <memory>

#include "lzhdecode/lzh_decoder.h"

namespace lzhdecode {

std::unique_ptr<Decoder> make_lh3_decoder(ByteSource& source, std::uint64_t length);

}  // namespace lzhdecode
