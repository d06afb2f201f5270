#include "ish/block_checks.h"

#include <algorithm>
#include <cstring>

namespace ish {

namespace {

unsigned char negate(unsigned sum) { return static_cast<unsigned char>(0u - sum); }

}  // namespace

BlockRows::BlockRows(std::size_t record, std::size_t expected)
    : m_rows(record - 2),
      m_expected(expected),
      m_cells((m_rows + 1) * m_rows, 0),
      m_present(m_rows + 1, false),
      m_diagonal(m_rows, 0) {}

void BlockRows::put_row(std::size_t n, const unsigned char* record) {
  std::memcpy(row(n), record, m_rows);
  m_present[n] = true;
}

void BlockRows::put_diagonal(const unsigned char* record) {
  std::memcpy(&m_diagonal[1], record + 1, m_rows - 1);
  m_has_diagonal = true;
}

bool BlockRows::empty() const {
  return !m_has_diagonal && std::none_of(m_present.begin(), m_present.end(), [](bool p) { return p; });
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

void BlockRows::compute_vertical() {
  for (std::size_t n = 1; n <= m_expected; ++n) m_present[n] = true;
  m_present[m_rows] = false;
  blank_unsent_and_missing();
  unsigned char* v = row(m_rows);
  std::vector<unsigned> sums(m_rows, 0);
  for (std::size_t n = 1; n <= m_expected; ++n) {
    const unsigned char* r = row(n);
    for (std::size_t p = 1; p < m_rows; ++p) sums[p] += r[p];
  }
  v[0] = static_cast<unsigned char>(m_rows);
  for (std::size_t p = 1; p < m_rows; ++p) v[p] = negate(sums[p]);
  m_present[m_rows] = true;
}

void BlockRows::compute_diagonal(unsigned char* out) {
  // Cell (n, p) lies on diagonal d = (p - n + 2) mod M (taken in 1..M); a
  // row therefore adds into the sums rotated by n - 2. Rows a short block
  // never sent add only their line number.
  const std::size_t m = m_rows;
  std::vector<unsigned char> sums(m, 0);  // sums[d mod M]
  const auto add_row = [&](std::size_t n, std::size_t width) {
    const unsigned char* r = row(n);
    const std::size_t shift = (m + 2 - n % m) % m;  // d of column 0
    const std::size_t first = std::min(width, m - shift);  // columns before the wrap
    unsigned char* s = sums.data();
    for (std::size_t p = 0; p < first; ++p) s[shift + p] = static_cast<unsigned char>(s[shift + p] + r[p]);
    for (std::size_t p = first; p < width; ++p) s[p - first] = static_cast<unsigned char>(s[p - first] + r[p]);
  };
  for (std::size_t n = 1; n <= m; ++n) {
    const bool sent = n <= m_expected || n == m;
    add_row(n, sent ? m : 1);
  }
  for (std::size_t d = 1; d < m; ++d) out[d - 1] = negate(sums[d]);
}

}  // namespace ish
