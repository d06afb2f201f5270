#pragma once
// Finds and decodes the ISH files in a log. Pure: bytes in, results out
// (threads inside, but no other effect).
// Every occurrence of a header in the text starts one piece (a whole file,
// or one volume of a multi-volume file); repeated copies of the same header
// are skipped, lines that do not decode or fail their check word are
// skipped, every block is repaired where its check lines allow, and the
// piece's own CRC is verified. Multi-volume files are put together from
// their pieces by restore_files (restored_file.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ish/pending_file.h"
#include "ishformat/codec/block_checks.h"
#include "ishformat/file_header.h"

namespace ish {

enum class PieceStatus {
  ok,          // every block complete or repaired and the CRC holds
  crc_failed,  // all lines accounted for, but the CRC does not hold
  unrepaired,  // a block had more lost lines than its check lines can rebuild
  incomplete,  // the text (or the next file) began before all lines arrived
};

// How one block of a piece came out.
struct BlockOutcome {
  enum Kind : unsigned char { whole, mended, failed };
  Kind kind = whole;
  unsigned char received = 0;  // data lines that arrived
  unsigned char repaired = 0;  // data lines rebuilt from the check lines
};

// The rows of a block that could not be repaired, for mending it from
// another copy of the file.
struct FailedBlock {
  std::size_t index = 0;  // from 0
  BlockRows rows;
};

struct DecodedPiece {
  HeaderLine header;
  // The carried bytes as far as they arrived (a block that failed holds
  // what arrived of it); none once the piece is not worth mending.
  std::vector<unsigned char> data;
  // Where the carried bytes went instead of `data` once the pieces' bytes
  // outgrew memory (see DecodeTarget); null when they are all in `data`.
  std::unique_ptr<PendingFile> file;
  std::uint16_t data_crc16 = 0;  // the stored CRC-16 of the carried bytes, once complete
  PieceStatus status = PieceStatus::incomplete;
  std::size_t repaired_lines = 0;   // data lines rebuilt from check lines
  std::size_t first_bad_block = 0;  // 1-based; 0 when every block was whole

  // What mending it from other copies of the same file needs (see
  // restored_file.h): how each block came out, the rows of those that
  // failed, and the CRC bytes after the data where a good block held them.
  // `mendable` is false once too much was lost (or held) to be worth it;
  // its bytes are then gone.
  std::vector<BlockOutcome> blocks;
  std::vector<FailedBlock> failed_blocks;
  // Per data line of the blocks closed, in order: whether it arrived (a
  // line rebuilt from the check lines did not). Copies of one header
  // record are one file only where the lines both received agree.
  std::vector<bool> received_lines;
  bool mendable = true;
  std::array<unsigned char, 2> stored_crc{};
  std::array<bool, 2> stored_crc_known{};

  // How its lines were read: those that did not decode as they stood
  // (found in what a terminal showed, inside a line, or joined), and the
  // kanji codes some arrived in.
  std::size_t mangled_lines = 0;
  bool euc_jp = false;
  bool iso_2022_jp = false;
  bool utf_8 = false;     // converted to UTF-8
  bool web_page = false;  // saved as a web page's source
  // What kept its lines from reading, when its text tells (text_look.h):
  // why it failed, said in place of the status.
  std::string_view trouble;
  std::size_t copies = 1;  // copies of the file it was put together from
};

std::vector<DecodedPiece> decode_log(std::span<const unsigned char> text);
// The same with at most `threads` threads, the calling one among them (and
// no others when 1): a large text is cut into chunks that are decoded side
// by side; the result does not depend on it.
std::vector<DecodedPiece> decode_log(std::span<const unsigned char> text, unsigned threads);

// The same read in parallel chunks of about `chunk_bytes` text bytes (the
// reading otherwise takes large ones, and a text of fewer than two of them
// is read by one thread): for the tests that hold a small text's result to
// be the same whatever the thread count.
std::vector<DecodedPiece> decode_log_in_chunks(std::span<const unsigned char> text,
                                               unsigned threads, std::size_t chunk_bytes);

// What a reading in bounded memory is told and asked for.
class DecodeTarget {
 public:
  virtual ~DecodeTarget() = default;
  // A file for the bytes of the piece being read, once the bytes of all
  // pieces held in memory would outgrow `memory_budget`; null when there is
  // none (the bytes then stay in memory). Asked at most once per piece.
  virtual std::unique_ptr<PendingFile> spill_file() = 0;
  // Told just before spill_file() is asked, with the pieces of this text
  // done so far: what is complete may be put in place first, so that a
  // later file's bytes never take the room an earlier file needs.
  virtual void before_spill(const std::vector<DecodedPiece>& done) { (void)done; }
  // The text before offset `end` will not be read again.
  virtual void text_done(std::size_t end) = 0;

  std::size_t memory_budget = std::size_t{4} << 20;
};

// The same, reading the text in windows: what the pieces carry beyond the
// target's budget goes to its files, and it hears of every window done.
std::vector<DecodedPiece> decode_log(std::span<const unsigned char> text, unsigned threads,
                                     DecodeTarget& target);

}  // namespace ish
