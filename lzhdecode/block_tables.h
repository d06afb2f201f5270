#pragma once
// The code tables of the -lh4- to -lh7- family (LHARK's -lh7- among them),
// read from a block's start:
//
//   a small code (the pre-code that sends the main code's lengths, and the
//     offset code): a count, then each length in 3 bits, 7 meaning "7 and
//     one more for every 1 bit that follows, up to a 0 bit"; the pre-code
//     has, after its third length, 2 bits counting lengths of 0 that
//     follow. A count of 0: a single symbol in as many bits, no bits per
//     code.
//   the main code (literals and copy lengths): a 9-bit count, then each
//     length sent as a pre-code symbol t: 0 one length of 0, 1 (4 more
//     bits u) u + 3 of them, 2 (9 more bits u) u + 20 of them, t of 3 to
//     18 one length of t - 2. A count of 0: a single symbol in 9 bits.
//
// Every reader returns false when the stream cannot be that code: a count
// beyond the table, a length above 16, a code that over-fills its space,
// a single symbol beyond the table.

#include "lzhdecode/bit_reader.h"
#include "lzhdecode/huffman_table.h"

namespace lzhdecode {

struct SmallCodeShape {
  unsigned symbols;         // table size (at most 64); counts above it are refused
  unsigned count_bits;      // width of the count and of the single symbol
  unsigned zero_run_after;  // 3 for the pre-code, 0 for none
  // An empty code is kept (and fails when used) instead of refused.
  bool empty_allowed = false;
};

bool read_small_code(BitReader& in, const SmallCodeShape& shape, HuffmanTable& table);

struct MainCodeShape {
  unsigned symbols;  // table size; counts above it are refused
  // A run of zero lengths may not go past the count (it may go up to the
  // table's end otherwise).
  bool runs_within_count = false;
};

bool read_main_code(BitReader& in, const HuffmanTable& pre_code, const MainCodeShape& shape,
                    HuffmanTable& table);

}  // namespace lzhdecode
