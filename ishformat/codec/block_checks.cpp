#include "ishformat/codec/block_checks.h"

#include <algorithm>
#include <cstring>

namespace ish {

namespace {

unsigned char negate(unsigned sum) { return static_cast<unsigned char>(0u - sum); }

// Sixteen byte-wise sums mod 256 at a time.
typedef unsigned char Lanes __attribute__((vector_size(16)));

// The diagonal of cell (n, 0): d = 2 - n (mod M).
std::size_t diagonal_of_column_zero(std::size_t n, std::size_t m) { return (m + 2 - n % m) % m; }

}  // namespace

BlockSums::BlockSums(std::size_t record) : m_rows(record - 2) {
  std::memset(m_row, 0, sizeof m_row);
  std::memset(m_rotated, 0, sizeof m_rotated);
  reset();
}

void BlockSums::reset() {
  std::memset(m_columns, 0, sizeof m_columns);
  std::memset(m_diagonals, 0, sizeof m_diagonals);
}

void BlockSums::add(unsigned char* sums, const unsigned char* row) {
  for (std::size_t i = 0; i < k_width; i += sizeof(Lanes)) {
    Lanes a;
    Lanes b;
    std::memcpy(&a, sums + i, sizeof a);
    std::memcpy(&b, row + i, sizeof b);
    a += b;
    std::memcpy(sums + i, &a, sizeof a);
  }
}

void BlockSums::add_rotated(std::size_t n, const unsigned char* row) {
  // Cell (n, p) lies on diagonal (shift + p) mod M.
  const std::size_t shift = diagonal_of_column_zero(n, m_rows);
  std::memcpy(m_rotated + shift, row, m_rows - shift);
  std::memcpy(m_rotated, row + m_rows - shift, shift);
  add(m_diagonals, m_rotated);
}

void BlockSums::add_row(std::size_t n, const unsigned char* row) {
  std::memcpy(m_row, row, m_rows);
  add(m_columns, m_row);
  add_rotated(n, m_row);
}

void BlockSums::finish(std::size_t sent, unsigned char* vertical, unsigned char* diagonal) {
  vertical[0] = static_cast<unsigned char>(m_rows);
  for (std::size_t p = 1; p < m_rows; ++p) vertical[p] = negate(m_columns[p]);
  // Rows a short block never sent are [n, 0, ...]: only their number counts.
  for (std::size_t n = sent + 1; n < m_rows; ++n) {
    unsigned char& sum = m_diagonals[diagonal_of_column_zero(n, m_rows)];
    sum = static_cast<unsigned char>(sum + n);
  }
  std::memcpy(m_row, vertical, m_rows);
  add_rotated(m_rows, m_row);
  for (std::size_t d = 1; d < m_rows; ++d) diagonal[d - 1] = negate(m_diagonals[d]);
}

BlockRows::BlockRows(std::size_t record, std::size_t expected)
    : m_rows(record - 2),
      m_expected(expected),
      m_cells((m_rows + 1) * m_rows, 0),
      m_present(m_rows + 1, false),
      m_diagonal(m_rows, 0) {}

void BlockRows::reset(std::size_t expected) {
  m_expected = expected;
  std::fill(m_present.begin(), m_present.end(), false);
  m_has_diagonal = false;
}

void BlockRows::put_row(std::size_t n, const unsigned char* record) {
  std::memcpy(row(n), record, m_rows);
  m_present[n] = true;
}

void BlockRows::put_diagonal(const unsigned char* record) {
  std::memcpy(&m_diagonal[1], record + 1, m_rows - 1);
  m_has_diagonal = true;
}

bool BlockRows::empty() const {
  return !m_has_diagonal &&
         std::none_of(m_present.begin(), m_present.end(), [](bool p) { return p; });
}

unsigned char BlockRows::diagonal_constant() const {
  // Column 0 holds the line numbers 1..M and every other column sums to 0,
  // so all M diagonal sums together are -M(M+1)/2.
  return negate(static_cast<unsigned>(m_rows * (m_rows + 1) / 2));
}

void BlockRows::blank_unsent_and_missing() {
  for (std::size_t n = 1; n <= m_rows; ++n) {
    if (m_present[n]) continue;
    unsigned char* r = row(n);
    std::memset(r, 0, m_rows);
    r[0] = static_cast<unsigned char>(n);
  }
}

std::vector<unsigned char> BlockRows::diagonal_sums() const {
  std::vector<unsigned char> d(m_diagonal);
  d.resize(m_rows + 1);
  unsigned sum = 0;
  for (std::size_t i = 1; i < m_rows; ++i) sum += d[i];
  d[m_rows] = static_cast<unsigned char>(diagonal_constant() - sum);
  return d;
}

void BlockRows::repair_one(std::size_t e) {
  unsigned char* target = row(e);
  for (std::size_t p = 1; p < m_rows; ++p) {
    unsigned sum = 0;
    for (std::size_t n = 1; n <= m_rows; ++n) {
      if (n != e) sum += row(n)[p];
    }
    target[p] = negate(sum);
  }
}

void BlockRows::repair_two(std::size_t e1, std::size_t e2) {
  const std::size_t m = m_rows;
  const std::vector<unsigned char> d_sum = diagonal_sums();
  // Walk the cells of row e1 by diagonals: the diagonal through (e1, p)
  // meets row e2 in column q, whose diagonal equation gives R[e2][q]; the
  // column equation of q then gives R[e1][q]. Because M is prime, q visits
  // every column 1..M-1 once.
  std::size_t p = 0;
  for (std::size_t step = 1; step < m; ++step) {
    const std::size_t d = (p + m - e1 + 1) % m + 1;
    const std::size_t q = (p + e2 - e1) % m;
    unsigned sum = d_sum[d];
    for (std::size_t n = 1; n <= m; ++n) {
      if (n != e2) sum += row(n)[(d + n - 2) % m];
    }
    row(e2)[q] = negate(sum);
    sum = 0;
    for (std::size_t n = 1; n <= m; ++n) {
      if (n != e1) sum += row(n)[q];
    }
    row(e1)[q] = negate(sum);
    p = q;
  }
}

std::size_t BlockRows::data_rows_present() const {
  std::size_t n = 0;
  for (std::size_t i = 1; i <= m_expected; ++i) n += m_present[i] ? 1 : 0;
  return n;
}

bool BlockRows::repairable() const {
  const std::size_t data_missing = m_expected - data_rows_present();
  if (data_missing == 0) return true;
  const std::size_t missing = data_missing + (m_present[m_rows] ? 0 : 1);
  return missing == 1 || (missing == 2 && m_has_diagonal);
}

bool BlockRows::take_missing_from(const BlockRows& other) {
  bool took = false;
  for (std::size_t n = 1; n <= m_rows; ++n) {
    if (m_present[n] || !other.m_present[n]) continue;
    std::memcpy(row(n), other.row(n), m_rows);
    m_present[n] = true;
    took = true;
  }
  if (!m_has_diagonal && other.m_has_diagonal) {
    m_diagonal = other.m_diagonal;
    m_has_diagonal = true;
    took = true;
  }
  return took;
}

bool BlockRows::repair(std::size_t& repaired) {
  repaired = 0;
  std::vector<std::size_t> missing;
  std::size_t data_missing = 0;
  for (std::size_t n = 1; n <= m_expected; ++n) {
    if (!m_present[n]) {
      missing.push_back(n);
      ++data_missing;
    }
  }
  if (data_missing == 0) return true;
  if (!m_present[m_rows]) missing.push_back(m_rows);
  blank_unsent_and_missing();
  if (missing.size() == 1) {
    repair_one(missing[0]);
  } else if (missing.size() == 2 && m_has_diagonal) {
    repair_two(missing[0], missing[1]);
  } else {
    return false;
  }
  repaired = data_missing;
  return true;
}

}  // namespace ish
