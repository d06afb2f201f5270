#pragma once
// A file posted more than once (a repost in one log, or the same file in
// several logs) is put together once from all its copies (those that
// agree, copy_agreement.h): where one copy
// lost more lines of a block than its check lines rebuild, another copy's
// block takes its place, or the block is repaired from the lines every copy
// received of it together. The file CRC has the last word.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ish/decode/log_decoder.h"
#include "ish/pending_file.h"

namespace ish {

// Makes a pending file for a mended file too large for memory; null when
// none can be had.
using NewPendingFile = std::function<std::unique_ptr<PendingFile>()>;

// The one piece for `copies`, the pieces of one file under one header
// record in the order they came: the first that is good as it is; else, when two or more can be
// mended together, the mended one (its status says whether that worked,
// and `copies` how many it was put together from); else the first.
// Takes what it uses from the pieces.
DecodedPiece one_piece_of_copies(const std::vector<DecodedPiece*>& copies,
                                 const NewPendingFile& new_file);

}  // namespace ish
