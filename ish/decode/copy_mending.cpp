#include "ish/decode/copy_mending.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "ish/decode/copy_agreement.h"
#include "ishformat/codec/crc16.h"

namespace ish {

namespace {

// The layout of the piece's data stream in blocks.
struct Layout {
  std::size_t record = 0;       // L
  std::size_t payload = 0;      // P
  std::size_t block_bytes = 0;  // P * P
  std::uint64_t size = 0;       // carried bytes
  std::uint64_t lines = 0;      // data lines
  std::size_t blocks = 0;

  explicit Layout(const FileHeader& header) {
    const ModeInfo& info = mode_info(header.mode);
    record = info.record;
    payload = info.payload();
    block_bytes = payload * payload;
    size = carried_size(header);
    lines = (size + 2 + payload - 1) / payload;
    blocks = static_cast<std::size_t>((lines + payload - 1) / payload);
  }
  std::size_t expected(std::size_t block) const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(payload, lines - block * payload));
  }
  // Carried bytes of `block`: [first, last).
  std::uint64_t first(std::size_t block) const { return std::uint64_t{block} * block_bytes; }
  std::uint64_t last(std::size_t block) const {
    return std::min<std::uint64_t>(first(block) + block_bytes, size);
  }
};

const FailedBlock* failed_block(const DecodedPiece& piece, std::size_t block) {
  for (const FailedBlock& failed : piece.failed_blocks) {
    if (failed.index == block) return &failed;
  }
  return nullptr;
}

bool block_good(const DecodedPiece& piece, std::size_t block) {
  return block < piece.blocks.size() && piece.blocks[block].kind != BlockOutcome::failed;
}

// What replaces one block of the base copy: another copy's bytes, or rows
// repaired from what all copies received.
struct Replacement {
  std::size_t block = 0;
  std::size_t from = SIZE_MAX;  // the copy whose block is used, or SIZE_MAX for `rows`
  std::vector<unsigned char> bytes;
  std::vector<unsigned char> stream;  // the whole block's stream bytes, when repaired from rows
  std::size_t lacked = 0;             // data lines the base copy lacked
};

// The stream bytes of the data rows of `rows` (payloads in order).
std::vector<unsigned char> stream_of(const BlockRows& rows, std::size_t expected,
                                     std::size_t payload) {
  std::vector<unsigned char> stream;
  stream.reserve(expected * payload);
  for (std::size_t n = 1; n <= expected; ++n)
    stream.insert(stream.end(), rows.row(n) + 1, rows.row(n) + 1 + payload);
  return stream;
}

// Reads [first, last) of each wanted block out of a piece's carried bytes.
bool read_blocks(DecodedPiece& piece, const Layout& layout, std::vector<Replacement*>& wanted) {
  if (!piece.file) {
    for (Replacement* r : wanted) {
      const auto first = static_cast<std::size_t>(layout.first(r->block));
      const auto last = static_cast<std::size_t>(layout.last(r->block));
      if (last > piece.data.size()) return false;
      r->bytes.assign(piece.data.begin() + static_cast<std::ptrdiff_t>(first),
                      piece.data.begin() + static_cast<std::ptrdiff_t>(last));
    }
    return true;
  }
  std::uint64_t at = 0;
  std::string error;
  const bool read = piece.file->read_back(
      [&](std::span<const unsigned char> bytes) {
        for (Replacement* r : wanted) {
          const std::uint64_t first = std::max(layout.first(r->block), at);
          const std::uint64_t last = std::min(layout.last(r->block), at + bytes.size());
          if (first >= last) continue;
          r->bytes.insert(r->bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(first - at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(last - at));
        }
        at += bytes.size();
      },
      error);
  return read;
}

class Mender {
 public:
  Mender(const std::vector<DecodedPiece*>& copies, const NewPendingFile& new_file)
      : m_copies(copies), m_new_file(new_file), m_layout(copies.front()->header.header) {}

  // The mended piece; none when the copies cannot be used together.
  std::optional<DecodedPiece> mend() {
    if (!choose_base()) return std::nullopt;
    DecodedPiece& base = *m_copies[m_base];
    if (base.blocks.size() < m_layout.blocks) return std::nullopt;  // lines missing in every copy
    DecodedPiece result;
    result.header = base.header;
    for (std::size_t j = 0; j < m_layout.blocks; ++j) {
      if (base.blocks[j].kind == BlockOutcome::failed) {
        if (!replace_block(j)) return failed_at(j);
      } else {
        result.repaired_lines += base.blocks[j].repaired;
      }
    }
    if (!gather()) return std::nullopt;
    for (const Replacement& r : m_replacements) result.repaired_lines += r.lacked;
    if (!assemble(result)) return std::nullopt;
    result.copies = m_used.size();
    for (const std::size_t c : m_used) {
      result.mangled_lines += m_copies[c]->mangled_lines;
      result.euc_jp = result.euc_jp || m_copies[c]->euc_jp;
      result.iso_2022_jp = result.iso_2022_jp || m_copies[c]->iso_2022_jp;
      result.utf_8 = result.utf_8 || m_copies[c]->utf_8;
      result.web_page = result.web_page || m_copies[c]->web_page;
    }
    return result;
  }

 private:
  // The copy that reached furthest is mended; the others lend it blocks.
  bool choose_base() {
    std::size_t mendable = 0;
    for (std::size_t c = 0; c < m_copies.size(); ++c) {
      const DecodedPiece& piece = *m_copies[c];
      if (!piece.mendable) continue;
      ++mendable;
      if (m_base == SIZE_MAX || piece.blocks.size() > m_copies[m_base]->blocks.size()) m_base = c;
    }
    if (mendable < 2) return false;
    m_used.insert(m_base);
    return true;
  }

  bool replace_block(std::size_t j) {
    const DecodedPiece& base = *m_copies[m_base];
    Replacement r;
    r.block = j;
    r.lacked = m_layout.expected(j) - base.blocks[j].received;
    for (std::size_t c = 0; c < m_copies.size(); ++c) {
      if (c != m_base && m_copies[c]->mendable && block_good(*m_copies[c], j)) {
        r.from = c;
        m_used.insert(c);
        m_replacements.push_back(std::move(r));
        return true;
      }
    }
    // No copy has it whole: the rows every copy received, together.
    BlockRows rows(m_layout.record, m_layout.expected(j));
    std::set<std::size_t> lenders;
    for (std::size_t c = 0; c < m_copies.size(); ++c) {
      if (!m_copies[c]->mendable) continue;
      if (const FailedBlock* failed = failed_block(*m_copies[c], j)) {
        if (rows.take_missing_from(failed->rows)) lenders.insert(c);
      }
    }
    std::size_t repaired = 0;
    if (lenders.size() < 2 || !rows.repair(repaired)) return false;
    m_used.insert(lenders.begin(), lenders.end());
    r.stream = stream_of(rows, m_layout.expected(j), m_layout.payload);
    const auto carried = static_cast<std::size_t>(m_layout.last(j) - m_layout.first(j));
    r.bytes.assign(r.stream.begin(), r.stream.begin() + static_cast<std::ptrdiff_t>(carried));
    m_replacements.push_back(std::move(r));
    return true;
  }

  // The copies' bytes for the blocks they lend.
  bool gather() {
    std::map<std::size_t, std::vector<Replacement*>> by_copy;
    for (Replacement& r : m_replacements) {
      if (r.from != SIZE_MAX) by_copy[r.from].push_back(&r);
    }
    for (auto& [c, wanted] : by_copy) {
      if (!read_blocks(*m_copies[c], m_layout, wanted)) return false;
    }
    return true;
  }

  // The CRC byte `i` after the carried bytes: from the base copy where its
  // block was good, else from whatever replaced that block.
  bool stored_crc_byte(std::size_t i, unsigned char& out) const {
    const DecodedPiece& base = *m_copies[m_base];
    if (base.stored_crc_known[i]) {
      out = base.stored_crc[i];
      return true;
    }
    const std::uint64_t at = m_layout.size + i;
    const auto block = static_cast<std::size_t>(at / m_layout.block_bytes);
    for (const Replacement& r : m_replacements) {
      if (r.block != block) continue;
      if (r.from != SIZE_MAX) {
        const DecodedPiece& lender = *m_copies[r.from];
        if (!lender.stored_crc_known[i]) return false;
        out = lender.stored_crc[i];
        return true;
      }
      out = r.stream[static_cast<std::size_t>(at - m_layout.first(block))];
      return true;
    }
    return false;
  }

  // Puts the base copy's bytes and the replacements together into
  // `result`, and verifies the file CRC.
  bool assemble(DecodedPiece& result) {
    unsigned char stored[2];
    if (!stored_crc_byte(0, stored[0]) || !stored_crc_byte(1, stored[1])) return false;
    DecodedPiece& base = *m_copies[m_base];
    std::uint16_t crc = k_crc16_init;
    if (!base.file) {
      for (const Replacement& r : m_replacements) {
        std::copy(r.bytes.begin(), r.bytes.end(),
                  base.data.begin() + static_cast<std::ptrdiff_t>(m_layout.first(r.block)));
      }
      crc = crc16_update(crc, base.data);
      result.data = std::move(base.data);
    } else {
      auto file = m_new_file ? m_new_file() : nullptr;
      if (!file) return false;
      std::uint64_t at = 0;
      std::size_t next = 0;  // the next replacement, in block order
      std::string error;
      const bool read = base.file->read_back(
          [&](std::span<const unsigned char> bytes) {
            std::vector<unsigned char> chunk(bytes.begin(), bytes.end());
            for (std::size_t k = next; k < m_replacements.size(); ++k) {
              const Replacement& r = m_replacements[k];
              const std::uint64_t first = std::max(m_layout.first(r.block), at);
              const std::uint64_t last = std::min(m_layout.last(r.block), at + chunk.size());
              if (m_layout.first(r.block) >= at + chunk.size()) break;
              if (first < last) {
                std::memcpy(chunk.data() + (first - at),
                            r.bytes.data() + (first - m_layout.first(r.block)), last - first);
              }
              if (m_layout.last(r.block) <= at + chunk.size()) next = k + 1;
            }
            crc = crc16_update(crc, chunk);
            file->append(chunk);
            at += chunk.size();
          },
          error);
      if (!read) return false;
      base.file.reset();
      result.file = std::move(file);
    }
    result.data_crc16 = static_cast<std::uint16_t>(crc ^ 0xFFFF);
    const bool intact =
        crc16_update(crc, std::span<const unsigned char>(stored, 2)) == k_crc16_residue;
    result.status = intact ? PieceStatus::ok : PieceStatus::crc_failed;
    return true;
  }

  DecodedPiece failed_at(std::size_t block) const {
    DecodedPiece result;
    result.header = m_copies[m_base]->header;
    result.status = PieceStatus::unrepaired;
    result.first_bad_block = block + 1;
    result.mendable = false;
    return result;
  }

  const std::vector<DecodedPiece*>& m_copies;
  const NewPendingFile& m_new_file;
  Layout m_layout;
  std::size_t m_base = SIZE_MAX;
  std::set<std::size_t> m_used;
  std::vector<Replacement> m_replacements;  // in block order
};

}  // namespace

DecodedPiece one_piece_of_copies(const std::vector<DecodedPiece*>& copies,
                                 const NewPendingFile& new_file) {
  for (DecodedPiece* piece : copies) {
    if (piece_intact(*piece)) return std::move(*piece);
  }
  if (copies.size() > 1) {
    if (auto mended = Mender(copies, new_file).mend()) return std::move(*mended);
  }
  return std::move(*copies.front());
}

}  // namespace ish
