#pragma once
// The two forms of the sjis line decoder behind decode_sjis: the plain one,
// for every processor, and a wide one with 32-byte vector instructions,
// picked once when the processor has them. Both give the same verdict and
// the same record for every line; the byte rules they share are here.

#include <cstddef>
#include <cstdint>

#include "ishformat/codec/bit_stream.h"
#include "ishformat/codec/sjis.h"

namespace ish {

// decode_sjis on the first k_sjis_line bytes at `line`, which must be
// readable, in plain C++.
bool decode_sjis_plain(const unsigned char* line, SjisRecord& record);

// True when this processor runs the wide form.
bool sjis_wide_available();

// decode_sjis on the first k_sjis_line bytes at `line` with vector
// instructions; the plain form where sjis_wide_available() is false.
bool decode_sjis_wide(const unsigned char* line, SjisRecord& record);

// Which of 64 positions are read in the trail state (right after a lead
// byte read in the normal state), from the lead bytes among them (bit i for
// position i) and whether the first one is (`trail`, then whether the
// position after the last one is).
//
// A run of lead bytes that starts in the normal state opens a character at
// its first, third, ... byte, so the trail positions are every second one
// after the run's start, up to the byte after the run. Adding each run that
// starts at an odd position to the lead bits carries that run away (and
// marks the byte after it), which tells odd starts from even ones for all
// runs at once, in place of a loop over the positions.
inline std::uint64_t trail_positions(std::uint64_t leads, bool& trail) {
  constexpr std::uint64_t k_even = 0x5555555555555555;
  const std::uint64_t carry_in = trail ? 1 : 0;
  leads &= ~carry_in;  // a lead byte in the trail state opens nothing
  const std::uint64_t follows = leads << 1 | carry_in;
  const std::uint64_t odd_starts = leads & ~(leads << 1) & ~k_even;
  const std::uint64_t even_runs = leads + odd_starts;  // odd-start runs carried away
  trail = even_runs < leads;
  return (k_even ^ even_runs << 1) & follows;
}

// Writes the record of a line: `first`, the first symbol's 7 bits, then
// `quads`, ten 60-bit words of four 15-bit values each from bit 0 (the
// last word: values 36 and 37 and the last 7-bit symbol, 37 bits).
//
// Two words are eight values, 15 bytes; the record is the stream moved up
// by the first symbol's 7 bits, so each group's 120 bits and the 7 below
// them fill 127 bits of two stores. The stores go straight to the record,
// never to a buffer read back: a wide load of several narrow stores would
// wait for them all to reach the cache.
inline void put_sjis_record(unsigned first, const std::uint64_t* quads, SjisRecord& record) {
  unsigned char* out = record.data();
  std::uint64_t below = first;
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  for (std::size_t g = 0; g < 5; ++g) {
    const std::uint64_t group_low = quads[2 * g] | quads[2 * g + 1] << 60;
    const std::uint64_t group_high = quads[2 * g + 1] >> 4;
    low = group_low << 7 | below;
    high = group_high << 7 | group_low >> 57;
    below = group_high >> 49;
    store_le64(out + 15 * g, low);
    if (g < 4) store_le64(out + 15 * g + 8, high);
  }
  // The last group is 104 bits, bytes 60-72: its second store is moved
  // down to end at the record's end.
  store_le64(out + k_sjis_record - 8, low >> 40 | high << 24);
}

}  // namespace ish
