#pragma once
// The blocks of an encoded file: its data lines, each block followed by its
// vertical and diagonal check lines. Blocks depend only on the bytes they
// carry, so a large file is encoded by several threads, each writing a run
// of blocks; the runs are handed on in order.

#include <cstddef>
#include <functional>
#include <span>

#include "ish/byte_sink.h"
#include "ish/encode/text_writer.h"
#include "ishformat/codec/line_codec.h"

namespace ish {

// Writes the blocks of `bytes` (a file's or a volume's) after what `writer`
// holds, handing full buffers to `out`. Each byte is read in order once,
// save those a thread reads ahead; `done_with`, when given, hears of every
// offset before which the bytes will not be read again.
void write_blocks(TextWriter& writer, ByteSink& out, Mode mode,
                  std::span<const unsigned char> bytes,
                  const std::function<void(std::size_t)>& done_with = {});

}  // namespace ish
