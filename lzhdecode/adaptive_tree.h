#pragma once
// The adaptive Huffman code of -lh1- (see adaptive_huffman_decoder.h).

#include <array>
#include <cstdint>

#include "lzhdecode/bit_reader.h"

namespace lzhdecode {

// The adaptive code. Nodes are kept in ascending order of weight; node i's
// children are nodes child[i] and child[i] + 1, or, when child[i] is
// k_nodes + s or more, node i is the leaf of symbol s. parent[] is indexed
// by node, and by k_nodes + s for the leaf of symbol s.
class AdaptiveTree {
 public:
  static constexpr unsigned k_leaves = 314;  // 256 literals, 58 copy lengths
  static constexpr unsigned k_nodes = 2 * k_leaves - 1;
  static constexpr unsigned k_root = k_nodes - 1;
  static constexpr unsigned k_rebuild_weight = 0x8000;

  AdaptiveTree() {
    for (unsigned s = 0; s < k_leaves; ++s) {
      m_weight[s] = 1;
      m_child[s] = k_nodes + s;
      m_parent[k_nodes + s] = s;
    }
    for (unsigned i = 0, j = k_leaves; j < k_nodes; i += 2, ++j) {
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

  // The next symbol, read a bit at a time from the root.
  unsigned decode(BitReader& in) {
    unsigned node = m_child[k_root];
    while (node < k_nodes) {
      if (in.count() == 0) in.refill();
      node = m_child[node + in.take(1)];
    }
    const unsigned symbol = node - k_nodes;
    update(symbol);
    return symbol;
  }

  // Counts one more `symbol`: the step after each symbol is coded.
  void update(unsigned symbol) {
    if (m_weight[k_root] == k_rebuild_weight) rebuild();
    unsigned node = m_parent[k_nodes + symbol];
    do {
      const unsigned weight = ++m_weight[node];
      if (weight > m_weight[node + 1]) {
        // The last node of the run of lighter nodes that follow takes this
        // one's place, with its subtree.
        unsigned last = node + 1;
        while (weight > m_weight[last + 1]) ++last;
        swap_nodes(node, last, weight);
        node = last;
      }
      node = m_parent[node];
    } while (node != 0);
  }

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

  // The leaves, with halved weights, in their order; then the inner nodes
  // made pairwise from the bottom, each placed where its weight belongs.
  void rebuild() {
    unsigned leaf = 0;
    for (unsigned i = 0; i < k_nodes; ++i) {
      if (m_child[i] >= k_nodes) {
        m_weight[leaf] = (m_weight[i] + 1) / 2;
        m_child[leaf] = m_child[i];
        ++leaf;
      }
    }
    for (unsigned i = 0, j = k_leaves; j < k_nodes; i += 2, ++j) {
      const unsigned weight = m_weight[i] + m_weight[i + 1];
      unsigned at = j;
      while (at > 0 && weight < m_weight[at - 1]) --at;
      for (unsigned k = j; k > at; --k) {
        m_weight[k] = m_weight[k - 1];
        m_child[k] = m_child[k - 1];
      }
      m_weight[at] = weight;
      m_child[at] = i;
    }
    for (unsigned i = 0; i < k_nodes; ++i) set_parent(m_child[i], i);
  }

  std::array<unsigned, k_nodes + 1> m_weight{};
  std::array<unsigned, k_nodes> m_child{};
  std::array<unsigned, k_nodes + k_leaves> m_parent{};
};

}  // namespace lzhdecode
