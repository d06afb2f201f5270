#pragma once
// Test encoders of the methods that the reference decoder does not know:
// -lh2-, -lh3- and LHARK's -lh7-, written from the format description
// alone (not from our decoder), so that a round trip through the decoder
// checks both against that description. -lh2-'s adaptive codes are kept
// here in the description's own terms (positions from the root down,
// counts never increasing), which the decoder mirrors.

#include <cstdint>
#include <span>
#include <vector>

#include "tests/support/lzh_encoder.h"

namespace lzh_encode {

// Greedy LZSS of `data` for each method's window and copy lengths.
std::vector<Token> parse_lh2(std::span<const unsigned char> data);  // also -lh3-
std::vector<Token> parse_lhark(std::span<const unsigned char> data);

// -lh2-: every token (copies may reach before the start, into the spaces).
std::vector<unsigned char> encode_lh2(std::span<const Token> tokens);

// -lh3-: blocks of `block` tokens; the position code of every other block
// is the fixed one.
std::vector<unsigned char> encode_lh3(std::span<const Token> tokens, std::size_t block = 32768);

// LHARK's -lh7-: blocks of `block` commands.
std::vector<unsigned char> encode_lhark(std::span<const Token> tokens, std::size_t block = 32768);

}  // namespace lzh_encode
