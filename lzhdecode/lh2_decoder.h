#pragma once
// -lh2-: LZSS over an 8 KB window that starts as spaces, with no blocks
// and no tables: every command is coded with two adaptive Huffman codes,
// kept as -lh1- keeps its one (adaptive_tree.h).
//
//   the character code, 286 symbols (early_codes.h): every leaf starts
//     with weight 1, joined pairwise in symbol order; rebuilt from halved
//     weights when the root's weight reaches 0x8000.
//   the position code, up to 128 symbols: starts as the single symbol 0,
//     which takes no bits. Before a copy's position is decoded, symbol t
//     joins while the output so far exceeds 64 t bytes (the lightest leaf
//     splits into itself and t) and is counted once. Rebuilt after 32768
//     counts, then after as many as the halved weights add up to.
//
// A copy is its character symbol (and 8 escape bits), its position symbol
// and 6 more bits. Every bit sequence decodes to something: only data that
// ends before the member does is damage.

#include <memory>

#include "lzhdecode/lzh_decoder.h"

namespace lzhdecode {

std::unique_ptr<Decoder> make_lh2_decoder(ByteSource& source, std::uint64_t length);

}  // namespace lzhdecode
