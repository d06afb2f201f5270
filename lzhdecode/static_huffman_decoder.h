#pragma once
// The static-Huffman methods -lh4- to -lh7- and -lhx-: LZSS over a window
// of 2^dictionary_bits bytes, coded in blocks. Each block starts with its
// symbol count (16 bits) and three code tables, each stored as code lengths:
//
//   the length-code table (19 symbols): a 5-bit count, then each length in
//     3 bits, 7 meaning "7 and one more for every 1 bit that follows, up to
//     a 0 bit"; after the third length, 2 bits count lengths of 0 that
//     follow. A count of 0 means a single symbol (5 bits) and no bits per
//     code.
//   the literal/length table (510 symbols): a 9-bit count, then each length
//     coded with the length-code table: codes 0, 1 and 2 stand for 1, 3 to
//     18 (4 more bits) and 20 to 531 (9 more bits) lengths of 0; code n
//     above 2 for length n - 2. A count of 0: a single symbol in 9 bits.
//   the position table (dictionary_bits + 1 symbols, at least 14): as the
//     length-code table but with 4-bit (lh4, lh5) or 5-bit counts and no
//     run of zeros after the third length.
//
// Then the block's symbols: 0-255 a literal byte, 256 + n a copy of n + 3
// bytes whose distance follows as a position code p and p - 1 more bits:
// the distance back is that number ((1 << (p - 1)) + bits, or p itself for
// p below 2) plus one.

#include <memory>

#include "lzhdecode/lzh_decoder.h"

namespace lzhdecode {

// The largest dictionary of these methods (-lhx-'s).
inline constexpr unsigned k_max_dictionary_bits = 19;

// A decoder for a dictionary of 2^`dictionary_bits` bytes, 12 to
// k_max_dictionary_bits.
std::unique_ptr<Decoder> make_static_huffman_decoder(unsigned dictionary_bits, ByteSource& source,
                                                     std::uint64_t length);

}  // namespace lzhdecode
