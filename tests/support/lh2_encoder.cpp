#include <algorithm>

#include "tests/support/lzh_encoder_parts.h"
#include "tests/support/lzh_more_encoders.h"

namespace lzh_encode {
namespace {

using parts::BitWriter;

// An adaptive code as the format describes it: positions 0 (the root) to
// M - 1, counts never increasing from position 1 on; an inner node's
// children sit at an odd position (its 1 child) and the even one after it.
class Tree {
 public:
  // The heap of `symbols` leaves of count 1 (the character code), or the
  // single leaf of symbol 0 (the position code).
  explicit Tree(unsigned symbols) : m_leaf_at(symbols + 128, 0) {
    const unsigned m = 2 * symbols - 1;
    m_nodes.resize(m);
    m_parent.assign(m, 0);
    for (unsigned s = 0; s < symbols; ++s) set_leaf(m - 1 - s, s, 1);
    for (unsigned j = symbols - 1; j-- > 0;) {
      m_nodes[j] = {m_nodes[2 * j + 1].count + m_nodes[2 * j + 2].count, false, 0, 2 * j + 1};
      m_parent[2 * j + 1] = m_parent[2 * j + 2] = j;
    }
  }

  // The bits of `symbol`'s code, root first.
  void put(BitWriter& out, unsigned symbol) const {
    std::vector<unsigned> bits;
    for (unsigned x = m_leaf_at[symbol]; x != 0; x = m_parent[x]) bits.push_back(x % 2);
    for (auto b = bits.rbegin(); b != bits.rend(); ++b) out.put(*b, 1);
  }

  // The path update: from the leaf up to (not including) the root.
  void update(unsigned symbol) {
    unsigned x = m_leaf_at[symbol];
    while (x != 0) {
      unsigned y = x;
      while (y > 1 && m_nodes[y - 1].count == m_nodes[x].count) --y;
      if (y != x) swap(x, y);
      ++m_nodes[y].count;
      x = m_parent[y];
    }
  }

  std::uint32_t& root_count() { return m_nodes[0].count; }
  std::size_t size() const { return m_nodes.size(); }

  // The rebuild from the halved leaf counts.
  void rebuild() {
    std::vector<Node> a;
    for (const Node& n : m_nodes) {
      if (n.leaf) a.push_back({(n.count + 1) / 2, true, n.symbol, 0});
    }
    const std::size_t m = 2 * a.size() - 1;
    // b in rank order (lowest first); an inner node refers to its children
    // by their index in b.
    std::vector<Node> b;
    std::size_t k = 0;
    while (b.size() < m) {
      while (b.size() < k + 2) {
        b.push_back(a.back());
        a.pop_back();
      }
      const std::uint32_t f = b[k].count + b[k + 1].count;
      while (!a.empty() && a.back().count <= f) {
        b.push_back(a.back());
        a.pop_back();
      }
      b.push_back({f, false, 0, static_cast<unsigned>(k)});  // 0 child b[k], 1 child b[k+1]
      k += 2;
    }
    m_nodes.assign(m, {});
    m_parent.assign(m, 0);
    for (std::size_t i = 0; i < m; ++i) {
      Node n = b[i];
      const unsigned at = static_cast<unsigned>(m - 1 - i);
      if (!n.leaf) n.kid = static_cast<unsigned>(m - 1 - (n.kid + 1));  // the 1 child, odd
      m_nodes[at] = n;
    }
    for (unsigned p = 0; p < m; ++p) relink(p);
  }

  // The position code's growth by symbol `t`.
  void split_last(unsigned t) {
    const unsigned last = static_cast<unsigned>(m_nodes.size() - 1);
    const Node old = m_nodes[last];
    m_nodes.push_back({});
    m_nodes.push_back({});
    m_parent.resize(m_nodes.size());
    m_nodes[last] = {old.count, false, 0, last + 1};
    set_leaf(last + 1, old.symbol, old.count);
    set_leaf(last + 2, t, 0);
    m_parent[last + 1] = m_parent[last + 2] = last;
  }

 private:
  struct Node {
    std::uint32_t count = 0;
    bool leaf = true;
    unsigned symbol = 0;
    unsigned kid = 0;  // inner nodes: the odd position of the children
  };

  void set_leaf(unsigned at, unsigned symbol, std::uint32_t count) {
    m_nodes[at] = {count, true, symbol, 0};
    m_leaf_at[symbol] = at;
  }

  void relink(unsigned p) {
    const Node& n = m_nodes[p];
    if (n.leaf) {
      m_leaf_at[n.symbol] = p;
    } else {
      m_parent[n.kid] = m_parent[n.kid + 1] = p;
    }
  }

  void swap(unsigned x, unsigned y) {
    std::swap(m_nodes[x], m_nodes[y]);
    relink(x);
    relink(y);
  }

  std::vector<Node> m_nodes;
  std::vector<unsigned> m_parent;
  std::vector<unsigned> m_leaf_at;
};

class Lh2Encoder {
 public:
  Lh2Encoder() : m_characters(286), m_positions(1) {}

  void token(const Token& t) {
    const unsigned c = t.length == 0 ? t.literal : t.length < 32 ? t.length + 253 : 285;
    m_characters.put(m_out, c);
    if (m_characters.root_count() == 32768) m_characters.rebuild();
    ++m_characters.root_count();
    m_characters.update(c);
    if (t.length == 0) {
      ++m_output;
      return;
    }
    if (c == 285) m_out.put(t.length - 32, 8);
    while (m_symbols < 128 && m_output > 64ull * m_symbols) {
      m_positions.split_last(m_symbols);
      position_update(m_symbols);
      ++m_symbols;
    }
    const std::uint32_t offset = t.distance - 1;
    m_positions.put(m_out, offset >> 6);
    position_update(offset >> 6);
    m_out.put(offset & 63, 6);
    m_output += t.length;
  }

  std::vector<unsigned char> finish() { return m_out.finish(); }

 private:
  void position_update(unsigned v) {
    if (m_updates == 32768) {
      m_positions.rebuild();
      // The sum of the new leaf counts: the root's, as the rebuild made it.
      m_updates = m_positions.root_count();
    }
    if (m_positions.size() > 1) m_positions.update(v);
    ++m_updates;
  }

  BitWriter m_out;
  Tree m_characters;
  Tree m_positions;
  unsigned m_symbols = 1;
  std::uint64_t m_output = 0;
  std::uint32_t m_updates = 0;
};

}  // namespace

std::vector<unsigned char> encode_lh2(std::span<const Token> tokens) {
  Lh2Encoder encoder;
  for (const Token& t : tokens) encoder.token(t);
  return encoder.finish();
}

}  // namespace lzh_encode
