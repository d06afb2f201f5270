#pragma once
// -lh1-: LZSS over a 4 KB window whose symbols (256 literals and 58 copy
// lengths of 3 to 60 bytes) are coded with an adaptive Huffman code, and
// whose copy distances are coded in two parts: the upper 6 bits with a
// fixed prefix code of 3 to 8 bits, the lower 6 bits as they are.
//
// The adaptive code is a tree of 314 leaves kept in the order of their
// weights. Every leaf starts with weight 1; the tree starts as the leaves
// joined pairwise in symbol order. After each symbol the weights on the
// path from its leaf to the root grow by one, and a node whose weight
// now exceeds that of the next nodes in the order trades places with the
// last of those that weigh less. When the root's weight reaches 0x8000 the
// tree is rebuilt from the leaves' halved weights.

#include <memory>

#include "lzhdecode/lzh_decoder.h"

namespace lzhdecode {

std::unique_ptr<Decoder> make_adaptive_huffman_decoder(ByteSource& source, std::uint64_t length);

}  // namespace lzhdecode
