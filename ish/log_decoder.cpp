#include "ish/log_decoder.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "ish/block_checks.h"
#include "ish/codec/crc16.h"
#include "ish/log_lines.h"

namespace ish {

namespace {

// Collects the lines of one piece block by block.
class PieceDecoder {
 public:
  PieceDecoder(const HeaderLine& header, std::size_t text_left);

  const HeaderLine& header() const { return m_piece.header; }
  Mode mode() const { return m_piece.header.header.mode; }

  // Takes a data or check record whose check word holds. True once the
  // piece is complete.
  bool take(const unsigned char* record);
  // The text ended, or another file began: the piece ends where it stands.
  DecodedPiece finish();

 private:
  std::size_t expected_in_block(std::uint64_t done) const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(m_payload, m_lines_total - done));
  }
  bool last_block() const { return m_lines_done + m_payload >= m_lines_total; }
  void start_block();
  // Repairs and appends the current block; true once every line is taken.
  bool close_block();
  void verify();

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
};

PieceDecoder::PieceDecoder(const HeaderLine& header, std::size_t text_left) {
  m_piece.header = header;
  const ModeInfo& info = mode_info(header.header.mode);
  m_record = info.record;
  m_rows = info.rows();
  m_payload = info.payload();
  m_size = carried_size(header.header);
  m_lines_total = (m_size + 2 + m_payload - 1) / m_payload;
  // The text holds at least as many bytes as it carries: a bound for the
  // reservation that no header can inflate.
  m_piece.data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(m_lines_total * m_payload, text_left)));
  start_block();
}

void PieceDecoder::start_block() {
  m_block = std::make_unique<BlockRows>(m_record, expected_in_block(m_lines_done));
  ++m_block_number;
  m_last_line = 0;
  m_rows_in = 0;
}

bool PieceDecoder::take(const unsigned char* record) {
  const std::size_t n = record[0];
  if (n == 0 || n == m_record - 1 || n > m_record) return false;
  const bool data_line = n < m_rows;
  if (n < m_last_line) {
    // A lower number starts the next block (the check lines were lost),
    // unless it could not be a line of that block either.
    const std::uint64_t after = m_lines_done + m_block->expected();
    if (after >= m_lines_total) return false;
    if (data_line && n > expected_in_block(after)) return false;
    if (close_block()) return true;
  }
  if (data_line && n > m_block->expected()) return false;
  if (n == m_last_line) return false;  // a second copy of the same line
  m_last_line = n;
  if (n == m_record) {
    m_block->put_diagonal(record);
    return close_block();
  }
  m_block->put_row(n, record);
  if (data_line) ++m_rows_in;
  // The last block needs no check lines once its data lines are all here.
  if (data_line && m_rows_in == m_block->expected() && last_block()) return close_block();
  return false;
}

bool PieceDecoder::close_block() {
  std::size_t repaired = 0;
  if (m_block->repair(repaired)) {
    m_piece.repaired_lines += repaired;
  } else if (m_piece.first_bad_block == 0) {
    m_piece.first_bad_block = m_block_number;
  }
  for (std::size_t n = 1; n <= m_block->expected(); ++n) {
    const unsigned char* payload = m_block->row(n) + 1;
    m_piece.data.insert(m_piece.data.end(), payload, payload + m_payload);
  }
  m_lines_done += m_block->expected();
  if (m_lines_done >= m_lines_total) {
    verify();
    return true;
  }
  start_block();
  return false;
}

void PieceDecoder::verify() {
  m_complete = true;
  const auto stream = std::span<const unsigned char>(m_piece.data).first(static_cast<std::size_t>(m_size) + 2);
  const bool crc_holds = crc16_record_intact(stream);
  m_piece.data.resize(static_cast<std::size_t>(m_size));
  if (m_piece.first_bad_block != 0) {
    m_piece.status = PieceStatus::unrepaired;
  } else {
    m_piece.status = crc_holds ? PieceStatus::ok : PieceStatus::crc_failed;
  }
}

DecodedPiece PieceDecoder::finish() {
  const std::size_t cut_block = m_block_number;
  if (!m_complete && !m_block->empty()) close_block();
  if (!m_complete) {
    // The block the piece was cut off in lacks its lines for that reason.
    const bool bad_before_cut = m_piece.first_bad_block != 0 && m_piece.first_bad_block < cut_block;
    m_piece.status = bad_before_cut ? PieceStatus::unrepaired : PieceStatus::incomplete;
  }
  return std::move(m_piece);
}

bool starts_header(std::string_view line) { return line[0] == '!' || line[0] == '#'; }

}  // namespace

std::vector<DecodedPiece> decode_log(std::span<const unsigned char> text) {
  std::vector<DecodedPiece> pieces;
  std::optional<PieceDecoder> current;
  LogLines lines(text);
  std::string_view line;
  unsigned char record[k_longest_record];
  while (lines.next(line)) {
    if (starts_header(line)) {
      // Data lines never start with "!" or "#", so such a line is a header
      // or nothing.
      auto header = parse_header_line(line);
      if (!header) continue;
      if (current && current->header().same_record(*header)) continue;  // a copy
      if (current) pieces.push_back(current->finish());
      current.emplace(*header, lines.remaining());
      continue;
    }
    if (!current) continue;
    const ModeInfo& info = mode_info(current->mode());
    if (!decode_line(info.mode, line, record)) continue;
    if (!crc16_record_intact(std::span<const unsigned char>(record, info.record))) continue;
    if (current->take(record)) {
      pieces.push_back(current->finish());
      current.reset();
    }
  }
  if (current) pieces.push_back(current->finish());
  return pieces;
}

}  // namespace ish
