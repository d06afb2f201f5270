#pragma once
// PMarc's two methods for the test encoder (lzh_encoder.h): written from
// the same format description as the decoder, for tests, fuzz seeds and
// benchmarks. The -pm2- writer sends its tables at every point the format
// allows, keeping the old main table at every other one where it still
// fits, and codes runs of one byte as the 256-byte run symbol; the -pm1-
// writer picks the cheapest selector that reaches every literal, or the one
// it is given, and alternates between the two codes selector 17 has for
// some classes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tests/support/lzh_encoder.h"

namespace pmarc_encode {

// "-pm1-" and "-pm2-".
bool is_pmarc_method(std::string_view method);

// The packed data of `data`; none for another method.
std::optional<std::vector<unsigned char>> compress(std::string_view method,
                                                   std::span<const unsigned char> data);

// -pm1- with the literal-class code of `selector` (0..31); none when a
// literal's place lies beyond what that selector can code.
std::optional<std::vector<unsigned char>> compress_pm1(std::span<const unsigned char> data,
                                                       unsigned selector);

// `size` made-up bytes (runs of small and large places, repeated pieces)
// whose places in the recency list all lie within what -pm1- `selector`
// can code: for tests of every selector.
std::vector<unsigned char> bytes_for_selector(unsigned selector, std::size_t size,
                                              std::uint32_t seed);

// `tokens` as they are: for -pm2- copies may reach before the first byte
// (into the initial spaces), as far as the offset classes allow at that
// point; none when a token cannot be coded (a -pm1- copy before the first
// byte, a length or distance out of range).
std::optional<std::vector<unsigned char>> encode_tokens(std::string_view method,
                                                        std::span<const lzh_encode::Token> tokens);

}  // namespace pmarc_encode
