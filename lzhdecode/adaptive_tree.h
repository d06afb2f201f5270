#pragma once
// The adaptive Huffman codes of -lh1- and -lh2- (see
// adaptive_huffman_decoder.h and lh2_decoder.h).

#include <array>
#include <cstdint>

#include "lzhdecode/bit_reader.h"

namespace lzhdecode {

// An adaptive code of up to Leaves symbols. Nodes are kept in ascending
// order of weight in the slots m_first..k_root (the root last); node i's
// children are nodes child[i] and child[i] + 1, reached by a 0 and a 1
// bit, or, when child[i] is k_nodes + s or more, node i is the leaf of
// symbol s. parent[] is indexed by node, and by k_nodes + s for the leaf
// of symbol s. A code that grows (-lh2-'s positions) starts with fewer
// leaves and adds slots below m_first.
template <unsigned Leaves>
class AdaptiveCode {
 public:
  static constexpr unsigned k_leaves = Leaves;
  static constexpr unsigned k_nodes = 2 * k_leaves - 1;
  static constexpr unsigned k_root = k_nodes - 1;
  static constexpr unsigned k_rebuild_weight = 0x8000;

  // The first `leaves` symbols, each of weight 1, joined pairwise in
  // symbol order.
  explicit AdaptiveCode(unsigned leaves = k_leaves) : m_first(k_nodes - (2 * leaves - 1)) {
    for (unsigned s = 0; s < leaves; ++s) {
      m_weight[m_first + s] = 1;
      m_child[m_first + s] = k_nodes + s;
      m_parent[k_nodes + s] = m_first + s;
    }
    for (unsigned i = m_first, j = m_first + leaves; j < k_nodes; i += 2, ++j) {
      m_weight[j] = m_weight[i] + m_weight[i + 1];
      m_child[j] = i;
      m_parent[i] = m_parent[i + 1] = j;
    }
    m_weight[k_nodes] = 0xFFFF;  // above every weight: ends the searches
    m_parent[k_root] = 0;
  }

  // The code of `symbol` as it stands: its `length` bits, the first at the
  // top; for encoders (tests) only. Does not update the tree.
  void code_of(unsigned symbol, std::uint64_t& bits, unsigned& length) const {
    bits = 0;
    length = 0;
    for (unsigned node = m_parent[k_nodes + symbol]; node != k_root;) {
      const unsigned parent = m_parent[node];
      // From the leaf up: each step's bit goes above the ones below it.
      bits |= std::uint64_t{node - m_child[parent]} << length++;
      node = parent;
    }
  }

  // The next symbol, read a bit at a time from the root, and counted.
  unsigned decode(BitReader& in) {
    const unsigned symbol = find(in);
    update(symbol);
    return symbol;
  }

  // The next symbol, not counted yet.
  unsigned find(BitReader& in) const {
    unsigned node = m_child[k_root];
    while (node < k_nodes) {
      if (in.count() == 0) in.refill();
      node = m_child[node + in.take(1)];
    }
    return node - k_nodes;
  }

  // Counts one more `symbol`, rebuilding first when the root's weight has
  // reached 0x8000: the step after each symbol is coded.
  void update(unsigned symbol) {
    if (m_weight[k_root] == k_rebuild_weight) rebuild();
    add_one(symbol);
  }

  // Counts one more `symbol`: its leaf and every node above it weigh one
  // more, and a node that now weighs more than the next ones in the order
  // trades places with the last of those that weighed as much as it did.
  void add_one(unsigned symbol) {
    unsigned node = m_parent[k_nodes + symbol];
    do {
      const unsigned weight = ++m_weight[node];
      if (weight > m_weight[node + 1]) {
        unsigned last = node + 1;
        while (weight > m_weight[last + 1]) ++last;
        swap_nodes(node, last, weight);
        node = last;
      }
      node = m_parent[node];
    } while (node != 0);
  }

  // The leaves, with halved weights (rounded up), in their order; then the
  // inner nodes made pairwise from the bottom, each placed where its weight
  // belongs, above the leaves of the same weight.
  void rebuild() {
    unsigned leaf = m_first;
    for (unsigned i = m_first; i < k_nodes; ++i) {
      if (m_child[i] >= k_nodes) {
        m_weight[leaf] = (m_weight[i] + 1) / 2;
        m_child[leaf] = m_child[i];
        ++leaf;
      }
    }
    for (unsigned i = m_first, j = leaf; j < k_nodes; i += 2, ++j) {
      const unsigned weight = m_weight[i] + m_weight[i + 1];
      unsigned at = j;
      while (at > m_first && weight < m_weight[at - 1]) --at;
      for (unsigned k = j; k > at; --k) {
        m_weight[k] = m_weight[k - 1];
        m_child[k] = m_child[k - 1];
      }
      m_weight[at] = weight;
      m_child[at] = i;
    }
    for (unsigned i = m_first; i < k_nodes; ++i) set_parent(m_child[i], i);
  }

  // Adds `symbol`, which has no leaf yet, with weight 0: the lightest leaf
  // becomes an inner node whose 1 child is that leaf again and whose 0
  // child is the new one. Needs a free pair of slots (fewer than Leaves
  // symbols so far).
  void split_lightest(unsigned symbol) {
    const unsigned node = m_first;
    const unsigned old_leaf = m_child[node];
    m_first -= 2;
    m_weight[m_first] = 0;
    m_child[m_first] = k_nodes + symbol;
    m_parent[k_nodes + symbol] = m_first;
    m_weight[m_first + 1] = m_weight[node];
    m_child[m_first + 1] = old_leaf;
    m_parent[old_leaf] = m_first + 1;
    m_child[node] = m_first;
    m_parent[m_first] = m_parent[m_first + 1] = node;
  }

  // How many symbols have a leaf.
  unsigned symbols() const { return (k_nodes - m_first + 1) / 2; }
  unsigned root_weight() const { return m_weight[k_root]; }

 private:
  void swap_nodes(unsigned node, unsigned other, unsigned weight) {
    m_weight[node] = m_weight[other];
    m_weight[other] = weight;
    const unsigned moving = m_child[node];
    set_parent(moving, other);
    const unsigned staying = m_child[other];
    set_parent(staying, node);
    m_child[other] = moving;
    m_child[node] = staying;
  }

  void set_parent(unsigned child, unsigned parent) {
    m_parent[child] = parent;
    if (child < k_nodes) m_parent[child + 1] = parent;
  }

  unsigned m_first;  // the lightest node's slot
  std::array<unsigned, k_nodes + 1> m_weight{};
  std::array<unsigned, k_nodes> m_child{};
  std::array<unsigned, k_nodes + k_leaves> m_parent{};
};

// -lh1-'s code: 256 literals and 58 copy lengths.
using AdaptiveTree = AdaptiveCode<314>;

}  // namespace lzhdecode
