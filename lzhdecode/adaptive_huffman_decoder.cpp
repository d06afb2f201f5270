#include "lzhdecode/adaptive_huffman_decoder.h"

#include <algorithm>
#include <array>
#include <new>

#include "lzhdecode/bit_reader.h"
#include "lzhdecode/huffman_table.h"
#include "lzhdecode/window.h"

namespace lzhdecode {
namespace {

constexpr std::uint32_t k_window = 4096;
constexpr unsigned k_literals = 256;
constexpr unsigned k_min_match = 3;
constexpr unsigned k_max_match = 60;
constexpr unsigned k_leaves = k_literals + k_max_match - k_min_match + 1;  // 314
constexpr unsigned k_nodes = 2 * k_leaves - 1;
constexpr unsigned k_root = k_nodes - 1;
constexpr unsigned k_rebuild_weight = 0x8000;
constexpr unsigned k_low_position_bits = 6;

// The adaptive code. Nodes are kept in ascending order of weight; node i's
// children are nodes child[i] and child[i] + 1, or, when child[i] is
// k_nodes + s or more, node i is the leaf of symbol s. parent[] is indexed
// by node, and by k_nodes + s for the leaf of symbol s.
class AdaptiveTree {
 public:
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

 private:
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

// The upper six bits of a distance: 1 code of 3 bits, 3 of 4, 8 of 5, 12 of
// 6, 24 of 7 and 16 of 8, in order.
std::array<std::uint8_t, 64> upper_position_lengths() {
  std::array<std::uint8_t, 64> lengths{};
  const unsigned counts[] = {1, 3, 8, 12, 24, 16};
  unsigned at = 0;
  for (unsigned i = 0; i < 6; ++i) {
    for (unsigned n = 0; n < counts[i]; ++n) lengths[at++] = static_cast<std::uint8_t>(3 + i);
  }
  return lengths;
}

class AdaptiveHuffmanDecoder final : public Decoder {
 public:
  AdaptiveHuffmanDecoder(ByteSource& source, std::uint64_t length)
      : Decoder(length), m_in(source), m_window(k_window, k_max_match, ' '), m_upper(8) {
    m_upper.build(upper_position_lengths());
  }

 protected:
  std::size_t produce(unsigned char* into, std::size_t size) override {
    if (m_window.pending() == 0 && !decode_batch()) {
      set_damaged();
      if (m_window.pending() == 0) return 0;
    }
    return m_window.take(into, size);
  }

 private:
  bool decode_batch() {
    const std::uint64_t limit =
        m_window.position() + std::min<std::uint64_t>(remaining(), m_window.batch());
    const std::uint64_t end = m_window.position() + remaining();
    while (m_window.position() < limit) {
      m_in.refill();
      const unsigned c = m_tree.decode(m_in);
      if (c < k_literals) {
        m_window.put(static_cast<unsigned char>(c));
        continue;
      }
      m_in.refill();
      const std::uint32_t upper = m_upper.decode(m_in);
      const std::uint32_t distance = (upper << k_low_position_bits | m_in.take(6)) + 1;
      const std::uint32_t length = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(c - k_literals + k_min_match, end - m_window.position()));
      m_window.copy(distance, length);
      if (m_in.overrun()) return false;
    }
    return !m_in.overrun();
  }

  BitReader m_in;
  Window m_window;
  AdaptiveTree m_tree;
  HuffmanTable m_upper;
};

}  // namespace

std::unique_ptr<Decoder> make_adaptive_huffman_decoder(ByteSource& source, std::uint64_t length) {
  return std::unique_ptr<Decoder>(new AdaptiveHuffmanDecoder(source, length));
}

}  // namespace lzhdecode
