#pragma once
// Finds and decodes the ISH files in a log. Pure: bytes in, results out
// (threads inside, but no other effect).
// Every occurrence of a header in the text starts one piece (a whole file,
// or one volume of a multi-volume file); repeated copies of the same header
// are skipped, lines that do not decode or fail their check word are
// skipped, every block is repaired where its check lines allow, and the
// piece's own CRC is verified. Multi-volume files are put together from
// their pieces by restore_files (restored_file.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ish/file_header.h"
#include "ish/decode/pending_file.h"

namespace ish {

enum class PieceStatus {
  ok,          // every block complete or repaired and the CRC holds
  crc_failed,  // all lines accounted for, but the CRC does not hold
  unrepaired,  // a block had more lost lines than its check lines can rebuild
  incomplete,  // the text (or the next file) began before all lines arrived
};

struct DecodedPiece {
  HeaderLine header;
  std::vector<unsigned char>
      data;  // the carried bytes as far as they arrived; none once a block failed
  // Where the carried bytes went instead of `data` once the pieces' bytes
  // outgrew memory (see DecodeTarget); null when they are all in `data`.
  std::unique_ptr<PendingFile> file;
  std::uint16_t data_crc16 = 0;  // the stored CRC-16 of the carried bytes, once complete
  PieceStatus status = PieceStatus::incomplete;
  std::size_t repaired_lines = 0;   // data lines rebuilt from check lines
  std::size_t first_bad_block = 0;  // 1-based; 0 when every block was whole
};

std::vector<DecodedPiece> decode_log(std::span<const unsigned char> text);
// The same with at most `threads` threads, the calling one among them (and
// no others when 1): a large text is cut into chunks that are decoded side
// by side; the result does not depend on it.
std::vector<DecodedPiece> decode_log(std::span<const unsigned char> text, unsigned threads);

// What a reading in bounded memory is told and asked for.
class DecodeTarget {
 public:
  virtual ~DecodeTarget() = default;
  // A file for the bytes of the piece being read, once the bytes of all
  // pieces held in memory would outgrow `memory_budget`; null when there is
  // none (the bytes then stay in memory). Asked at most once per piece.
  virtual std::unique_ptr<PendingFile> spill_file() = 0;
  // The text before offset `end` will not be read again.
  virtual void text_done(std::size_t end) = 0;

  std::size_t memory_budget = std::size_t{4} << 20;
};

// The same, reading the text in windows: what the pieces carry beyond the
// target's budget goes to its files, and it hears of every window done.
std::vector<DecodedPiece> decode_log(std::span<const unsigned char> text, unsigned threads,
                                     DecodeTarget& target);

}  // namespace ish
