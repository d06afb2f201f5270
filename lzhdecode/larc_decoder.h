#pragma once
// LArc's two methods, LZSS with plain codes over a ring whose positions
// are absolute, not distances back:
//
//   -lzs-  2 KB ring, first byte at ring position 2031, initially spaces.
//          A 1 bit and 8 bits: a literal. A 0 bit, 11 bits of ring position
//          and 4 bits n: a copy of n + 2 bytes from there.
//   -lz5-  4 KB ring, first byte at ring position 4078. A flag byte gives
//          the kind of the next eight items, lowest bit first: 1 a literal
//          byte, 0 a copy of two bytes a, b: ring position a + 256 * (b
//          >> 4), length (b & 15) + 3. The ring
//          starts filled: from position 0, 13 copies of each byte value
//          in turn, every value once ascending, once descending, 128 zeros
//          and 110 spaces up to position 4078; zeros from there.

#include <memory>

#include "lzhdecode/lzh_decoder.h"

namespace lzhdecode {

std::unique_ptr<Decoder> make_lzs_decoder(ByteSource& source, std::uint64_t length);
std::unique_ptr<Decoder> make_lz5_decoder(ByteSource& source, std::uint64_t length);

}  // namespace lzhdecode
