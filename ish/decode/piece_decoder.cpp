#include "ish/decode/piece_decoder.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "ishformat/codec/crc16.h"

namespace ish {

namespace {

// The shifts over the payload of a data line, one per mode.
const Crc16Shift& payload_shift(Mode mode) {
  static const Crc16Shift k_shifts[] = {
      Crc16Shift(mode_info(Mode::jis7).payload()),
      Crc16Shift(mode_info(Mode::jis8).payload()),
      Crc16Shift(mode_info(Mode::sjis).payload()),
      Crc16Shift(mode_info(Mode::nonkana).payload()),
  };
  return k_shifts[static_cast<std::size_t>(mode)];
}

// What the line number adds to a record's register over the payload: the
// register after the number alone, shifted over the payload, for every
// number in every mode (a look-up in place of a CRC run per line).
using NumberTerms = std::array<std::array<std::uint16_t, 256>, 4>;

NumberTerms make_number_terms() {
  NumberTerms terms{};
  for (const Mode mode : {Mode::jis7, Mode::jis8, Mode::sjis, Mode::nonkana}) {
    for (unsigned n = 0; n < 256; ++n) {
      const unsigned char number = static_cast<unsigned char>(n);
      const auto after_number =
          crc16_update(k_crc16_init, std::span<const unsigned char>(&number, 1));
      terms[static_cast<std::size_t>(mode)][n] = payload_shift(mode)(after_number);
    }
  }
  return terms;
}

// Failed blocks a piece keeps for mending: beyond these it is given up.
constexpr std::size_t k_kept_failed_blocks = 64;

}  // namespace

std::uint16_t payload_crc_of(Mode mode, const unsigned char* record, std::uint16_t record_reg) {
  // The record's register is that after its line number, shifted over the
  // payload, joined with the payload's own.
  static const NumberTerms k_terms = make_number_terms();
  return static_cast<std::uint16_t>(record_reg ^
                                    k_terms[static_cast<std::size_t>(mode)][record[0]]);
}

PieceDecoder::PieceDecoder(const HeaderLine& header, std::size_t text_left,
                           std::size_t reserve_limit)
    : m_crc(k_crc16_init), m_shift(&payload_shift(header.header.mode)) {
  m_piece.header = header;
  const ModeInfo& info = mode_info(header.header.mode);
  m_record = info.record;
  m_rows = info.rows();
  m_payload = info.payload();
  m_size = carried_size(header.header);
  m_lines_total = (m_size + 2 + m_payload - 1) / m_payload;
  // The text holds at least as many bytes as it carries: a bound for the
  // reservation that no header can inflate.
  m_piece.data.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>({m_lines_total * m_payload, text_left, reserve_limit})));
  start_block();
}

void PieceDecoder::start_block() {
  // One block's room serves every block of the piece.
  if (m_block) {
    m_block->reset(expected_in_block(m_lines_done));
  } else {
    m_block = std::make_unique<BlockRows>(m_record, expected_in_block(m_lines_done));
  }
  ++m_block_number;
  m_last_line = 0;
  m_rows_in = 0;
  std::fill(std::begin(m_row_known), std::end(m_row_known), false);
}

bool PieceDecoder::take(const unsigned char* record, std::uint16_t payload_crc) {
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
  return place_row(n, record, payload_crc);
}

bool PieceDecoder::place_row(std::size_t n, const unsigned char* record,
                             std::uint16_t payload_crc) {
  m_block->put_row(n, record);
  if (n >= m_rows) return false;  // a check line
  ++m_rows_in;
  m_row_crc[n] = payload_crc;
  m_row_known[n] = true;
  // The last block needs no check lines once its data lines are all here.
  if (m_rows_in == m_block->expected() && last_block()) return close_block();
  return false;
}

void PieceDecoder::note_recovered(lines::Recoding recoding) {
  ++m_piece.mangled_lines;
  if (recoding == lines::Recoding::euc_jp) m_piece.euc_jp = true;
  if (recoding == lines::Recoding::iso_2022_jp) m_piece.iso_2022_jp = true;
  if (recoding == lines::Recoding::utf_8) m_piece.utf_8 = true;
  if (recoding == lines::Recoding::web_page) m_piece.web_page = true;
}

bool PieceDecoder::take_found(const unsigned char* record, std::uint16_t payload_crc) {
  const std::size_t n = record[0];
  if (n == 0 || n == m_record - 1 || n > m_record) return false;
  // Forward: the next line or one of the two after it (lines lost between),
  // or a check line.
  constexpr std::size_t k_reach = 3;
  if (n > m_last_line) {
    if (n > m_last_line + k_reach && n < m_rows) return false;
    return take(record, payload_crc);
  }
  if (n == m_last_line) return false;
  const bool data_line = n < m_rows;
  if (data_line && n > m_block->expected()) return false;
  if (!m_block->present(n)) {
    // A line the open block lacks, behind the one taken last.
    return place_row(n, record, payload_crc);
  }
  // The open block has this line: the record would begin the next block.
  if (!m_block->repairable()) return false;
  return take(record, payload_crc);
}

bool PieceDecoder::close_block() {
  const std::size_t expected = m_block->expected();
  BlockOutcome outcome;
  outcome.received = static_cast<unsigned char>(m_rows_in);
  m_rows_received += m_rows_in;
  std::size_t repaired = 0;
  m_block_good = m_block->repair(repaired);
  if (m_block_good) {
    outcome.kind = repaired ? BlockOutcome::mended : BlockOutcome::whole;
    outcome.repaired = static_cast<unsigned char>(repaired);
    if (m_piece.first_bad_block == 0) m_piece.repaired_lines += repaired;
  } else {
    outcome.kind = BlockOutcome::failed;
    if (m_piece.first_bad_block == 0) m_piece.first_bad_block = m_block_number;
  }
  if (m_piece.mendable) m_piece.blocks.push_back(outcome);
  m_lines_done += expected;
  if (!m_block_good && m_piece.mendable) keep_failed_block();
  if (m_piece.mendable) {
    // A failed block's rows hold what arrived: its bytes are kept so that
    // the blocks after it stay in place, and mending replaces them.
    for (std::size_t n = 1; n <= expected; ++n) {
      m_piece.received_lines.push_back(m_row_known[n]);
      const bool known = m_block_good && m_row_known[n];
      take_payload(m_block->row(n) + 1, known ? &m_row_crc[n] : nullptr);
    }
  }
  if (m_lines_done >= m_lines_total) {
    verify();
    return true;
  }
  start_block();
  return false;
}

void PieceDecoder::keep_failed_block() {
  // Worth keeping while at least half of the lines arrived: a piece of
  // blocks of a line or two each is no copy to mend anything with.
  if (m_piece.failed_blocks.size() >= k_kept_failed_blocks || 2 * m_rows_received < m_lines_done) {
    give_up();
    return;
  }
  m_piece.failed_blocks.push_back(FailedBlock{m_block_number - 1, *m_block});
}

void PieceDecoder::give_up() {
  // The piece cannot be good any more: its bytes are of no use, and
  // keeping them would let blocks of a single line each cost a block's
  // worth of memory.
  m_piece.mendable = false;
  m_piece.data.clear();
  m_piece.data.shrink_to_fit();
  m_piece.file.reset();
  m_piece.blocks = {};
  m_piece.failed_blocks = {};
  m_piece.received_lines = {};
}

void PieceDecoder::take_payload(const unsigned char* payload, const std::uint16_t* crc) {
  const std::uint64_t at = m_stream;
  m_stream += m_payload;
  const auto carried =
      static_cast<std::size_t>(at >= m_size ? 0 : std::min<std::uint64_t>(m_payload, m_size - at));
  if (carried > 0) {
    const std::span<const unsigned char> bytes(payload, carried);
    // A whole payload received joins its CRC from the line's decoding:
    // the bytes of the file are then not read again for it.
    m_crc = crc && carried == m_payload ? static_cast<std::uint16_t>((*m_shift)(m_crc) ^ *crc)
                                        : crc16_update(m_crc, bytes);
    if (m_piece.file) {
      m_piece.file->append(bytes);
    } else {
      m_piece.data.insert(m_piece.data.end(), bytes.begin(), bytes.end());
    }
  }
  for (std::size_t i = carried; i < m_payload && at + i < m_size + 2; ++i) {
    m_stored_crc[at + i - m_size] = payload[i];
    m_piece.stored_crc[at + i - m_size] = payload[i];
    m_piece.stored_crc_known[at + i - m_size] = m_block_good;
  }
}

void PieceDecoder::spill_to(std::unique_ptr<PendingFile> file) {
  file->append_taking(m_piece.data);
  m_piece.data = {};  // gives what room is left back without a copy
  m_piece.file = std::move(file);
}

void PieceDecoder::verify() {
  m_complete = true;
  if (m_piece.first_bad_block != 0) {
    m_piece.status = PieceStatus::unrepaired;
    return;
  }
  m_piece.data_crc16 = static_cast<std::uint16_t>(m_crc ^ 0xFFFF);
  const bool intact = crc16_update(m_crc, m_stored_crc) == k_crc16_residue;
  m_piece.status = intact ? PieceStatus::ok : PieceStatus::crc_failed;
}

DecodedPiece PieceDecoder::finish() {
  const std::size_t cut_block = m_block_number;
  if (!m_complete && !m_block->empty()) close_block();
  if (!m_complete) {
    // The block the piece was cut off in lacks its lines for that reason.
    const bool bad_before_cut = m_piece.first_bad_block != 0 && m_piece.first_bad_block < cut_block;
    m_piece.status = bad_before_cut ? PieceStatus::unrepaired : PieceStatus::incomplete;
  }
  if (m_piece.file) m_piece.file->pause_appending();  // a piece may wait long for its turn
  // The reservation may have been far more than arrived (a piece cut off
  // early): only then is the room given back, the one case worth a copy.
  if (m_piece.data.capacity() / 2 > m_piece.data.size() + 4096) m_piece.data.shrink_to_fit();
  return std::move(m_piece);
}

}  // namespace ish
