#pragma once
// The rows of one block and its two check records. A block of a mode with
// record length L has rows R[1..M] of M = L-2 bytes (line number and
// payload): R[1..M-1] the data lines (a line a short block never sent is
// [n, 0, ...]) and R[M] the vertical check. Every column p >= 1 sums to 0
// mod 256 over the M rows, and the diagonal check holds
// D[d] = -sum_n R[n][(d + n - 2) mod M]; its last sum D[M] is not sent but
// follows from the others. With M prime this rebuilds any one lost data row
// from the columns, and any two lost rows from columns and diagonals.

#include <cstddef>
#include <vector>

namespace ish {

// The running sums of the rows an encoder writes into one block, from which
// its two check records follow.
class BlockSums {
 public:
  // For a mode with record length `record` (L).
  explicit BlockSums(std::size_t record);

  // Starts a new block.
  void reset();
  // Adds data row n (the first M bytes of its record).
  void add_row(std::size_t n, const unsigned char* row);
  // After `sent` data rows: the first M bytes of the vertical record
  // ([M, V[1..M-1]]) and the M-1 diagonal sums D[1..M-1].
  void finish(std::size_t sent, unsigned char* vertical, unsigned char* diagonal);

  static constexpr std::size_t k_width = 80;  // bytes of a padded row: M is at most 71

 private:
  void add(unsigned char* sums, const unsigned char* row);
  void add_rotated(std::size_t n, const unsigned char* row);

  std::size_t m_rows;
  alignas(16) unsigned char m_columns[k_width];
  alignas(16) unsigned char m_diagonals[k_width];  // index d mod M
  alignas(16) unsigned char m_row[k_width];
  alignas(16) unsigned char m_rotated[k_width];
};

class BlockRows {
 public:
  // An empty block of a mode with record length `record` (L) that should
  // hold `expected` data lines (1..P).
  BlockRows(std::size_t record, std::size_t expected);

  // Empties the block for the next one, which should hold `expected` data
  // lines. The cells keep their old bytes: a row is read only once it has
  // arrived or been rebuilt, so a block costs no clearing of its cells.
  void reset(std::size_t expected);

  std::size_t rows() const { return m_rows; }
  std::size_t expected() const { return m_expected; }

  // Row n (1..M), M bytes.
  unsigned char* row(std::size_t n) { return &m_cells[n * m_rows]; }
  const unsigned char* row(std::size_t n) const { return &m_cells[n * m_rows]; }

  // Stores the first M bytes of a received record as row n (1..M) and
  // marks it present.
  void put_row(std::size_t n, const unsigned char* record);
  // Stores a received diagonal record (bytes 1..M-1 are D[1..M-1]).
  void put_diagonal(const unsigned char* record);
  bool present(std::size_t n) const { return m_present[n]; }
  bool has_diagonal() const { return m_has_diagonal; }
  bool empty() const;
  // The data rows received (of the `expected` ones).
  std::size_t data_rows_present() const;
  // Whether repair() would succeed with the rows as they are.
  bool repairable() const;
  // Takes the rows (and the diagonal) that `other`, a block of the same
  // file, has and this one lacks; false when it had none to give.
  bool take_missing_from(const BlockRows& other);

  // Fills in the missing data rows from the check records. False when it
  // cannot be done (three or more rows missing, counting the vertical, or
  // two with the diagonal lost); the rows then hold what arrived. On
  // success `repaired` is the number of data rows rebuilt.
  bool repair(std::size_t& repaired);

 private:
  void blank_unsent_and_missing();
  void repair_one(std::size_t e);
  void repair_two(std::size_t e1, std::size_t e2);
  // The full diagonal sums D[1..M] (index 0 unused).
  std::vector<unsigned char> diagonal_sums() const;
  unsigned char diagonal_constant() const;

  std::size_t m_rows;
  std::size_t m_expected;
  std::vector<unsigned char> m_cells;  // (M + 1) rows of M bytes, row 0 unused
  std::vector<bool> m_present;
  std::vector<unsigned char> m_diagonal;  // D[1..M-1] at indices 1..M-1
  bool m_has_diagonal = false;
};

}  // namespace ish
