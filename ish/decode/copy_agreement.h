#pragma once
// The copies of one header record are not always one file: a log may carry
// another file under the very header of a genuine one (a file posted
// first in its place, to displace it). Copies are one file only where
// every data line that two of them both received holds the same bytes;
// the lines one copy lost and another received say nothing against it, so
// damaged copies of one file still mend each other (copy_mending.h).

#include <cstddef>
#include <vector>

#include "ish/decode/log_decoder.h"

namespace ish {

struct CopyGroups {
  // The files among the copies, each the copies that agree with each
  // other, in the order their first copies came. A copy of which nothing
  // is left to compare (given up as too damaged) joins the first.
  std::vector<std::vector<DecodedPiece*>> files;
  // Copies that agree with none of those and were not kept: beyond
  // k_kept_files, only a copy good as it is starts a file, and only while
  // no file holds one.
  std::size_t left_out = 0;
};

inline constexpr std::size_t k_kept_files = 8;

// `copies` in the order they came. A copy whose bytes cannot be read back
// counts as one of which nothing is left.
CopyGroups group_copies(const std::vector<DecodedPiece*>& copies);

// Whether a piece passes every check it carries by itself (its CRC, and
// for a volume the volume's CRC-16 where its header carries one).
bool piece_intact(const DecodedPiece& piece);

}  // namespace ish
