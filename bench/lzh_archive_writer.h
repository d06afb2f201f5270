#pragma once
// Whole LZH archives for the lha benchmarks: many small members or one
// large member, stored ("-lh0-") or compressed ("-lh5-").
//
// The "-lh5-" data is made of literal-only blocks: each block's code tables
// give all 256 byte values an 8-bit code (so the code of a byte is the byte)
// and no match is ever used. That is a valid stream that the library's
// decoder runs through its full table path for every byte, the slowest way
// an lh5 member can decode; no compressor is needed to make it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/lzh_generator.h"
#include "tests/support/lzh_encoder_parts.h"
#include "tests/support/random.h"

namespace bench {

using lzh_encode::parts::BitWriter;

// `data` as literal-only lh5 blocks of at most 65535 bytes.
inline std::vector<unsigned char> lh5_literal_blocks(const std::vector<unsigned char>& data) {
  BitWriter out;
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t n = std::min<std::size_t>(65535, data.size() - at);
    out.put(static_cast<std::uint32_t>(n), 16);  // codes in this block
    out.put(0, 5);                               // length-code table: one code,
    out.put(10, 5);                              //   "length 8", of 0 bits
    out.put(256, 9);                             // 256 literal lengths, each that code
    out.put(0, 4);                               // position table: one code,
    out.put(0, 4);                               //   never used
    for (std::size_t i = 0; i < n; ++i) out.put_byte(data[at + i]);
    at += n;
  }
  return out.finish();
}

// Text-like bytes: words of lower-case letters and line feeds.
inline std::vector<unsigned char> text_bytes(std::size_t size, std::uint64_t seed) {
  std::vector<unsigned char> out(size);
  test_support::Random random(seed);
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned r = static_cast<unsigned>(random.next() >> 40) % 32;
    out[i] = r < 26 ? static_cast<unsigned char>('a' + r) : r < 31 ? ' ' : '\n';
  }
  return out;
}

// Text of words: a vocabulary of 3000 made-up words of 2 to 10 letters,
// drawn with a steep preference for the first ones, with spaces and line
// feeds between them. It compresses about as ordinary prose does, with
// copies of every length and distance.
inline std::vector<unsigned char> word_text(std::size_t size, std::uint64_t seed) {
  test_support::Random random(seed);
  auto next = [&random] { return random.next(); };
  std::vector<std::string> words(3000);
  for (auto& word : words) {
    const unsigned n = 2 + static_cast<unsigned>(next() % 9);
    for (unsigned i = 0; i < n; ++i) word += static_cast<char>('a' + next() % 26);
  }
  std::vector<unsigned char> out;
  out.reserve(size + 16);
  while (out.size() < size) {
    // The smallest of three draws: small indexes come far more often.
    const std::uint64_t a = next() % 3000, b = next() % 3000, c = next() % 3000;
    const std::string& word = words[std::min({a, b, c})];
    out.insert(out.end(), word.begin(), word.end());
    out.push_back(next() % 12 == 0 ? '\n' : ' ');
  }
  out.resize(size);
  return out;
}

}  // namespace bench
