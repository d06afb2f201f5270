#pragma once
// Collects the lines of one piece of a log (a file, or one volume of a
// multi-volume file) block by block: places each record in its block,
// repairs the blocks their check lines allow, and verifies the piece's CRC.
// A block that cannot be repaired keeps its rows (within limits), so that
// another copy of the same file can mend it.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ish/decode/log_decoder.h"
#include "ishformat/codec/block_checks.h"
#include "ishformat/codec/crc16_shift.h"
#include "ishformat/lines/kanji_recoding.h"

namespace ish {

class PieceDecoder {
 public:
  // `text_left` bounds what the rest of the text can carry (the
  // reservation for the data never trusts the header's size alone), and
  // `reserve_limit` the room kept in memory ahead.
  PieceDecoder(const HeaderLine& header, std::size_t text_left,
               std::size_t reserve_limit = SIZE_MAX);

  const HeaderLine& header() const { return m_piece.header; }
  Mode mode() const { return m_piece.header.header.mode; }
  // Whether a data or check line was taken yet.
  bool started() const { return m_lines_done != 0 || !m_block->empty(); }

  // Takes a data or check record whose check word holds, with the CRC-16
  // of its payload from a register of 0 (payload_crc_of). True once the
  // piece is complete.
  bool take(const unsigned char* record, std::uint16_t payload_crc);
  // The same for a record the line reader found inside a longer line or by
  // joining lines, which is its guess (its check word holds by chance once
  // in 65536): taken only where the open block lacks a line of its number,
  // a few lines on from the last one or as a check line; and as the start
  // of the next block only where the open one stands repairable as it is.
  bool take_found(const unsigned char* record, std::uint16_t payload_crc);
  // The text ended, or another file began: the piece ends where it stands.
  DecodedPiece finish();

  // A line of the piece did not decode as it stood: the line reader found
  // it, in `recoding`.
  void note_recovered(lines::Recoding recoding);

  // The carried bytes held in memory so far.
  std::size_t held() const { return m_piece.data.size(); }
  bool spilled() const { return m_piece.file != nullptr; }
  // From now on the carried bytes go to `file`, those held so far first.
  void spill_to(std::unique_ptr<PendingFile> file);

 private:
  std::size_t expected_in_block(std::uint64_t done) const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(m_payload, m_lines_total - done));
  }
  bool last_block() const { return m_lines_done + m_payload >= m_lines_total; }
  void start_block();
  // Keeps the rows of the block that just failed, or gives the piece up.
  void keep_failed_block();
  void give_up();
  // Puts the data or check line `n` (not the diagonal) into the open block;
  // true once the piece is complete.
  bool place_row(std::size_t n, const unsigned char* record, std::uint16_t payload_crc);
  // Repairs and appends the current block; true once every line is taken.
  bool close_block();
  void verify();
  // Takes the payload of the next data row in the data stream: the carried
  // bytes, then the two bytes of their CRC, then padding.
  // `crc` is the payload's CRC from 0 when it is known (not for a repaired row).
  void take_payload(const unsigned char* payload, const std::uint16_t* crc);

  DecodedPiece m_piece;
  std::size_t m_record;
  std::size_t m_rows;
  std::size_t m_payload;
  std::uint64_t m_size;
  std::uint64_t m_lines_total = 0;
  std::uint64_t m_lines_done = 0;
  std::size_t m_block_number = 0;
  std::unique_ptr<BlockRows> m_block;
  std::size_t m_last_line = 0;  // the line number last accepted in this block
  std::size_t m_rows_in = 0;    // data rows received in this block
  bool m_complete = false;
  std::uint64_t m_stream = 0;                 // data stream bytes taken so far
  std::uint16_t m_crc;                        // CRC-16 register over the carried bytes taken
  unsigned char m_stored_crc[2]{};            // the CRC bytes that follow them in the stream
  const Crc16Shift* m_shift;                  // over one payload
  std::uint16_t m_row_crc[k_longest_record];  // of the rows received in this block, by number
  bool m_row_known[k_longest_record];
  bool m_block_good = true;           // the block being appended was whole or repaired
  std::uint64_t m_rows_received = 0;  // data rows received in the blocks closed
};

// The CRC-16 of the payload of `record` (a data line's, in `mode`) from a
// register of 0, given the register over the record's first L-2 bytes.
std::uint16_t payload_crc_of(Mode mode, const unsigned char* record, std::uint16_t record_reg);

}  // namespace ish
