#include "tests/support/pmarc_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <set>
#include <string>

#include "tests/support/lzh_encoder_parts.h"
#include "tests/support/random.h"

namespace pmarc_encode {
namespace {

using lzh_encode::Token;
using lzh_encode::parts::BitWriter;
using Bytes = std::vector<unsigned char>;

// A code written as its bits, "0110".
void put_code(BitWriter& out, std::string_view code) {
  for (const char c : code) out.put(c == '1' ? 1 : 0, 1);
}

// The byte values by how recently each was output, position 0 the latest.
class Recency {
 public:
  Recency() {
    std::size_t at = 0;
    for (const auto& [from, to] :
         {std::pair{0x20, 0x7F}, {0x00, 0x1F}, {0xA0, 0xDF}, {0x80, 0x9F}, {0xE0, 0xFF}}) {
      for (int b = from; b <= to; ++b) m_order[at++] = static_cast<unsigned char>(b);
    }
  }
  // The position of `byte`, which then moves to the front.
  unsigned output(unsigned char byte) {
    const unsigned place = place_of(byte);
    std::rotate(m_order.begin(), m_order.begin() + place, m_order.begin() + place + 1);
    return place;
  }
  unsigned place_of(unsigned char byte) const {
    return static_cast<unsigned>(std::find(m_order.begin(), m_order.end(), byte) - m_order.begin());
  }
  unsigned char at(unsigned place) const { return m_order[place]; }

 private:
  std::array<unsigned char, 256> m_order{};
};

// Greedy LZSS: copies of 3 to `max_match` bytes reaching at most
// `max_distance` back; where none is found, a copy of 2 bytes reaching at
// most `short_reach`.
std::vector<Token> parse(std::span<const unsigned char> data, std::uint32_t max_distance,
                         unsigned max_match, std::uint32_t short_reach) {
  return lzh_encode::parts::parse(data, max_distance, 2, max_match, 32, short_reach);
}

// The canonical code of `lengths`: shorter codes first, then by symbol.
struct Code {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint32_t> codes;
  bool has(std::size_t s) const { return s < lengths.size() && lengths[s] > 0; }
  void put(BitWriter& out, std::size_t s) const { out.put(codes[s], lengths[s]); }
};

Code canonical(std::vector<std::uint8_t> lengths) {
  Code c;
  c.codes = lzh_encode::parts::canonical_codes(lengths);
  c.lengths = std::move(lengths);
  return c;
}

unsigned bit_width(std::uint32_t v) { return static_cast<unsigned>(std::bit_width(v)); }

// ---- -pm2- ----

constexpr unsigned k_pm2_run_symbol = 28;

// One token as -pm2- codes it.
struct Pm2Item {
  unsigned symbol;
  unsigned extra_bits = 0;  // literal place bits, or copy length bits
  std::uint32_t extra = 0;
  int offset_class = -1;  // -1: no offset class (literal, symbol 8 and 28)
  unsigned offset_bits = 0;
  std::uint32_t offset_extra = 0;
};

std::optional<Pm2Item> pm2_item(const Token& t, Recency& recency, Bytes& out) {
  if (t.length == 0) {
    const unsigned place = recency.output(t.literal);
    out.push_back(t.literal);
    constexpr unsigned bases[] = {0, 8, 16, 32, 64, 96, 128, 192, 256};
    constexpr unsigned bits[] = {3, 3, 4, 5, 5, 5, 6, 6};
    unsigned s = 0;
    while (place >= bases[s + 1]) ++s;
    return Pm2Item{s, bits[s], place - bases[s]};
  }
  if (t.length < 2 || t.length > 256 || t.distance < 1 || t.distance > 8192) return std::nullopt;
  const std::uint32_t offset = t.distance - 1;
  Pm2Item item{0};
  if (t.length == 2) {
    if (offset >= 64) return std::nullopt;
    item = {8, 6, offset};
  } else if (t.length == 256 && offset == 0) {
    item = {k_pm2_run_symbol};
  } else {
    struct Long {
      unsigned symbol, base, bits;
    };
    constexpr Long longs[] = {{23, 17, 3}, {24, 25, 3}, {25, 33, 5}, {26, 65, 6}, {27, 129, 7}};
    if (t.length <= 16) {
      item = {t.length + 6};
    } else {
      for (const Long& l : longs) {
        if (t.length >= l.base && t.length < l.base + (1u << l.bits)) {
          item = {l.symbol, l.bits, t.length - l.base};
        }
      }
    }
    const int c = offset < 64 ? 0 : static_cast<int>(bit_width(offset)) - 6;
    item.offset_class = c;
    item.offset_bits = c <= 1 ? 6 : static_cast<unsigned>(c) + 5;
    item.offset_extra = offset - (c == 0 ? 0 : 1u << (c + 5));
  }
  for (std::uint32_t i = 0; i < t.length; ++i) {
    const unsigned char b = out.size() >= t.distance ? out[out.size() - t.distance] : ' ';
    out.push_back(b);
    recency.output(b);
  }
  return item;
}

// What a main table and an offset table, once sent, can code.
struct Pm2Tables {
  Code main;
  int main_single = -1;  // the symbol of a one-symbol main table
  bool offsets_needed = false;
  Code offsets;
  int offsets_single = -1;  // the class of a one-class offset table
  bool main_has(unsigned s) const {
    return main_single >= 0 ? s == static_cast<unsigned>(main_single) : main.has(s);
  }
  bool offsets_have(int c) const {
    return offsets_single >= 0 ? c == offsets_single : offsets.has(static_cast<std::size_t>(c));
  }
};

class Pm2Writer {
 public:
  explicit Pm2Writer(const std::vector<Pm2Item>& items) : m_items(items) {}

  void main_table(std::size_t from, std::size_t to) {
    std::vector<std::uint64_t> freqs(29, 0);
    std::set<unsigned> used;
    for (std::size_t i = from; i < to; ++i) {
      ++freqs[m_items[i].symbol];
      used.insert(m_items[i].symbol);
    }
    const unsigned count = *used.rbegin() + 1;
    m_tables.main_single = -1;
    if (used.size() == 1) {
      m_tables.main_single = static_cast<int>(*used.begin());
      m_out.put(count, 5);
      m_out.put(0, 3);
      m_tables.offsets_needed = count >= 10 && count != 29;
      return;
    }
    freqs.resize(count);
    m_tables.main = canonical(lzh_encode::parts::code_lengths(freqs, 16));
    unsigned shortest = 255, longest = 0;
    for (const auto l : m_tables.main.lengths) {
      if (l == 0) continue;
      shortest = std::min<unsigned>(shortest, l);
      longest = std::max<unsigned>(longest, l);
    }
    const unsigned width = bit_width(longest - shortest + 1);
    m_out.put(count, 5);
    m_out.put(shortest, 3);
    m_out.put(width, 3);
    for (const auto l : m_tables.main.lengths) m_out.put(l == 0 ? 0 : l - shortest + 1, width);
    m_tables.offsets_needed = count >= 10;
  }

  // False when a copy of the stretch needs a class beyond `classes`.
  bool offset_table(unsigned classes, std::size_t from, std::size_t to) {
    std::vector<std::uint64_t> freqs(classes, 0);
    std::set<int> used;
    for (std::size_t i = from; i < to; ++i) {
      const int c = m_items[i].offset_class;
      if (c < 0) continue;
      if (c >= static_cast<int>(classes)) return false;
      ++freqs[static_cast<std::size_t>(c)];
      used.insert(c);
    }
    m_tables.offsets_single = -1;
    m_tables.offsets = Code{};
    if (used.size() <= 1) {
      // No class: an empty table; one class: that length alone, any value.
      for (unsigned c = 0; c < classes; ++c) m_out.put(used.count(static_cast<int>(c)) ? 5 : 0, 3);
      if (used.size() == 1) m_tables.offsets_single = *used.begin();
      return true;
    }
    m_tables.offsets = canonical(lzh_encode::parts::code_lengths(freqs, 7));
    for (const auto l : m_tables.offsets.lengths) m_out.put(l, 3);
    return true;
  }

  // Whether the tables sent can code the stretch, its offset classes too
  // when `with_offsets`.
  bool covers(std::size_t from, std::size_t to, bool with_offsets) const {
    for (std::size_t i = from; i < to; ++i) {
      if (!m_tables.main_has(m_items[i].symbol)) return false;
      const int c = m_items[i].offset_class;
      if (with_offsets && c >= 0 && !m_tables.offsets_have(c)) return false;
    }
    return true;
  }

  void item(std::size_t i) {
    const Pm2Item& it = m_items[i];
    if (m_tables.main_single < 0) m_tables.main.put(m_out, it.symbol);
    m_out.put(it.extra, it.extra_bits);
    if (it.offset_class < 0) return;
    if (m_tables.offsets_single < 0)
      m_tables.offsets.put(m_out, static_cast<std::size_t>(it.offset_class));
    m_out.put(it.offset_extra, it.offset_bits);
  }

  bool offsets_needed() const { return m_tables.offsets_needed; }
  BitWriter& out() { return m_out; }

 private:
  const std::vector<Pm2Item>& m_items;
  Pm2Tables m_tables;
  BitWriter m_out;
};

std::optional<Bytes> encode_pm2(std::span<const Token> tokens) {
  if (tokens.empty()) return Bytes{};
  Recency recency;
  Bytes out;
  std::vector<Pm2Item> items;
  // The points at which tables may come: (point, the item before which
  // they are read).
  std::vector<std::pair<std::uint64_t, std::size_t>> points;
  std::uint64_t next_point = 1024;
  for (const Token& t : tokens) {
    if (out.size() >= next_point) {
      points.push_back({next_point, items.size()});
      next_point = next_point < 4096 ? 2 * next_point : next_point + 4096;
    }
    const auto item = pm2_item(t, recency, out);
    if (!item) return std::nullopt;
    items.push_back(*item);
  }
  // Where the stretch that starts at point p (or at the start) ends: at
  // the next point, or at the next point where a main table may come.
  const auto next_point_item = [&](std::size_t p, bool main) {
    for (std::size_t q = p; q < points.size(); ++q) {
      if (!main || points[q].first >= 4096) return points[q].second;
    }
    return items.size();
  };
  Pm2Writer w(items);
  w.out().put(1, 1);
  w.main_table(0, next_point_item(0, true));
  if (w.offsets_needed() && !w.offset_table(5, 0, next_point_item(0, false))) return std::nullopt;
  std::size_t p = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (p < points.size() && points[p].second == i) {
      const std::uint64_t point = points[p].first;
      const std::size_t offsets_to = next_point_item(p + 1, false);
      ++p;
      if (point < 4096) {
        if (w.offsets_needed() && !w.offset_table(point == 1024 ? 6 : 7, i, offsets_to)) {
          return std::nullopt;
        }
      } else {
        const std::size_t main_to = next_point_item(p, true);
        // The old main table is kept at every other point where it fits.
        const bool keep = (point / 4096) % 2 == 1 && w.covers(i, main_to, point != 4096);
        w.out().put(keep ? 0 : 1, 1);
        if (!keep) w.main_table(i, main_to);
        if ((!keep || point == 4096) && w.offsets_needed() && !w.offset_table(8, i, offsets_to)) {
          return std::nullopt;
        }
      }
    }
    w.item(i);
  }
  return w.out().finish();
}

// ---- -pm1- ----

using Codes6 = std::array<std::string_view, 6>;

// The literal-class codes by selector, classes 0 to 5 ("-": none; two
// codes apart by a space).
constexpr std::array<Codes6, 32> k_pm1_classes = {{
    {"0000", "0001", "001", "01", "10", "11"},
    {"000", "001", "010", "10", "11", "011"},
    {"000", "001", "01", "10", "110", "111"},
    {"00", "010", "011", "10", "110", "111"},
    {"00", "010", "10", "011", "110", "111"},
    {"00", "010", "10", "11", "0110", "0111"},
    {"00", "01", "100", "101", "110", "111"},
    {"00", "01", "100", "11", "1010", "1011"},
    {"00", "01", "10", "110", "1110", "1111"},
    {"0", "1000", "101", "110", "111", "1001"},
    {"0", "1000", "101", "11", "10010", "10011"},
    {"0", "1000", "1001", "101", "110", "111"},
    {"0", "100", "1010", "110", "111", "1011"},
    {"0", "100", "101", "110", "1110", "1111"},
    {"0", "100", "11", "1010", "10110", "10111"},
    {"0", "10", "1100", "1101", "1110", "1111"},
    {"0", "10", "110", "1110", "11110", "11111"},
    {"-", "-", "01", "000 10", "001 11", "-"},
    {"00", "010", "10", "11", "011", "-"},
    {"00", "01", "10", "110", "111", "-"},
    {"0", "1000", "101", "11", "1001", "-"},
    {"0", "100", "101", "110", "111", "-"},
    {"0", "100", "11", "1010", "1011", "-"},
    {"0", "10", "110", "1110", "1111", "-"},
    {"000", "001", "01", "1", "-", "-"},
    {"00", "010", "1", "011", "-", "-"},
    {"00", "01", "10", "11", "-", "-"},
    {"0", "100", "11", "101", "-", "-"},
    {"0", "10", "110", "111", "-", "-"},
    {"0", "10", "11", "-", "-", "-"},
    {"0", "1", "-", "-", "-", "-"},
    {"", "-", "-", "-", "-", "-"},
}};

// The copy-class codes for output below 64, 576, 2624 bytes and beyond.
constexpr std::array<Codes6, 4> k_pm1_copy_classes = {{
    {"0", "-", "1", "-", "-", "-"},
    {"00", "01", "11", "10", "-", "-"},
    {"000", "001", "11", "10", "01", "-"},
    {"000", "001", "111", "10", "01", "110"},
}};

unsigned literal_class(unsigned place) {
  return place < 16 ? 0 : place < 32 ? 1 : place < 64 ? 2 : place < 128 ? 3 : place < 192 ? 4 : 5;
}
constexpr unsigned k_literal_base[] = {0, 16, 32, 64, 128, 192};
constexpr unsigned k_literal_bits[] = {4, 4, 5, 6, 6, 6};

unsigned pm1_offset_bits(unsigned c, std::uint64_t p) {
  switch (c) {
    case 0:
    case 2:
      return 6;
    case 1:
      return 8;
    case 3:
      return p < 320 ? 8 : 9;
    case 4:
      return p < 832 ? 8 : p < 1088 ? 9 : p < 1600 ? 10 : 11;
    default:
      return p < 2880 ? 8 : p < 3136 ? 9 : p < 3648 ? 10 : p < 4672 ? 11 : p < 6720 ? 12 : 13;
  }
}
constexpr std::uint32_t k_pm1_offset_base[] = {0, 64, 0, 64, 576, 2624};

void put_run_length(BitWriter& out, unsigned r) {
  if (r <= 3) return out.put(r - 1, 2);
  out.put(3, 2);
  if (r <= 10) return out.put(r - 4, 3);
  out.put(7, 3);
  if (r <= 24) return out.put(r - 11, 4);
  if (r <= 88) return out.put(14, 4), out.put(r - 25, 6);
  out.put(15, 4);
  out.put(r - 89, 7);
}

void put_copy_length(BitWriter& out, unsigned n) {
  if (n <= 5) return out.put(n - 3, 2);
  out.put(3, 2);
  if (n <= 10) return out.put(n - 6, 3);
  if (n <= 14) return out.put(5, 3), out.put(n - 11, 2);
  if (n <= 22) return out.put(6, 3), out.put(n - 15, 3);
  out.put(7, 3);
  if (n <= 84) return out.put(n - 23, 6);
  if (n <= 116) return out.put(62, 6), out.put(n - 85, 5);
  out.put(63, 6);
  out.put(n - 117, 7);
}

class Pm1Writer {
 public:
  explicit Pm1Writer(unsigned selector) : m_selector(selector) { m_out.put(selector, 5); }

  void literal(unsigned place) {
    const unsigned k = literal_class(place);
    std::string_view code = k_pm1_classes[m_selector][k];
    const auto space = code.find(' ');
    if (space != std::string_view::npos) {
      // Two codes: each in turn.
      code = m_second ? code.substr(space + 1) : code.substr(0, space);
      m_second = !m_second;
    }
    put_code(m_out, code);
    m_out.put(place - k_literal_base[k], k_literal_bits[k]);
  }

  void copy(std::uint64_t p, unsigned length, std::uint32_t offset) {
    const unsigned c = length == 2     ? (offset < 64 ? 0 : 1)
                       : offset < 64   ? 2
                       : offset < 576  ? 3
                       : offset < 2624 ? 4
                                       : 5;
    const unsigned row = p < 64 ? 0 : p < 576 ? 1 : p < 2624 ? 2 : 3;
    put_code(m_out, k_pm1_copy_classes[row][c]);
    if (c >= 2) put_copy_length(m_out, length);
    m_out.put(offset - k_pm1_offset_base[c], pm1_offset_bits(c, p));
  }

  BitWriter& out() { return m_out; }

 private:
  unsigned m_selector;
  bool m_second = false;
  BitWriter m_out;
};

// The places of the literals of `tokens`, in order; none when a copy is
// out of range.
std::optional<std::vector<unsigned>> pm1_places(std::span<const Token> tokens) {
  Recency recency;
  Bytes out;
  std::vector<unsigned> places;
  for (const Token& t : tokens) {
    if (t.length == 0) {
      places.push_back(recency.output(t.literal));
      out.push_back(t.literal);
      continue;
    }
    const bool short_ok = t.length == 2 && t.distance <= 320;
    if (!(short_ok || (t.length >= 3 && t.length <= 244)) || t.distance < 1 || t.distance > 10816 ||
        t.distance > out.size()) {
      return std::nullopt;
    }
    for (std::uint32_t i = 0; i < t.length; ++i) {
      const unsigned char b = out[out.size() - t.distance];
      out.push_back(b);
      recency.output(b);
    }
  }
  return places;
}

// The selector that codes every literal class used in the fewest bits.
std::optional<unsigned> cheapest_selector(const std::vector<unsigned>& places) {
  std::array<std::uint64_t, 6> counts{};
  for (const unsigned place : places) ++counts[literal_class(place)];
  std::optional<unsigned> best;
  std::uint64_t best_bits = 0;
  for (unsigned h = 0; h < 32; ++h) {
    std::uint64_t bits = 0;
    bool fits = true;
    for (unsigned k = 0; k < 6; ++k) {
      const std::string_view code = k_pm1_classes[h][k];
      if (counts[k] == 0) continue;
      if (code == "-") fits = false;
      bits += counts[k] * code.substr(0, code.find(' ')).size();
    }
    if (fits && (!best || bits < best_bits)) {
      best = h;
      best_bits = bits;
    }
  }
  return best;
}

std::optional<Bytes> encode_pm1(std::span<const Token> tokens, std::optional<unsigned> selector) {
  const auto places = pm1_places(tokens);
  if (!places) return std::nullopt;
  if (!selector) selector = cheapest_selector(*places);
  if (!selector || *selector > 31) return std::nullopt;
  for (const unsigned place : *places) {
    if (k_pm1_classes[*selector][literal_class(place)] == "-") return std::nullopt;
  }
  Pm1Writer w(*selector);
  std::uint64_t p = 0;
  std::size_t next_place = 0;
  for (std::size_t i = 0; i < tokens.size();) {
    if (tokens[i].length != 0) {
      w.out().put(0, 1);
      w.copy(p, tokens[i].length, tokens[i].distance - 1);
      p += tokens[i++].length;
      continue;
    }
    // A run of literals, 216 at most per command; a shorter one is
    // followed by its copy at once (or ends the data).
    std::size_t end = i;
    while (end < tokens.size() && tokens[end].length == 0) ++end;
    while (i < end) {
      const auto r = static_cast<unsigned>(std::min<std::size_t>(216, end - i));
      w.out().put(1, 1);
      put_run_length(w.out(), r);
      for (unsigned k = 0; k < r; ++k) w.literal((*places)[next_place++]);
      i += r;
      p += r;
      if (r < 216 && i < tokens.size()) {
        w.copy(p, tokens[i].length, tokens[i].distance - 1);
        p += tokens[i++].length;
      }
    }
  }
  return w.out().finish();
}

}  // namespace

std::vector<unsigned char> bytes_for_selector(unsigned selector, std::size_t size,
                                              std::uint32_t seed) {
  // The places the selector reaches: [low, high).
  const unsigned low = selector == 17 ? 32 : 0;
  const unsigned high = selector <= 16   ? 256
                        : selector <= 23 ? 192
                        : selector <= 28 ? 128
                        : selector == 29 ? 64
                        : selector == 30 ? 32
                                         : 16;
  test_support::Random random(seed);
  const auto next = [&random] { return static_cast<std::uint32_t>(random.next() >> 32); };
  Recency recency;
  Bytes out;
  while (out.size() < size) {
    // A repeated piece, as far as its bytes stay within reach (with a
    // lowest place above 0 none can: a repeated byte may come at place 0).
    if (low == 0 && out.size() > 16 && next() % 3 == 0) {
      const std::size_t distance = 1 + next() % std::min<std::size_t>(out.size(), 4000);
      for (unsigned n = 2 + next() % 60; n > 0 && out.size() < size; --n) {
        const unsigned char b = out[out.size() - distance];
        if (recency.place_of(b) >= high) break;
        out.push_back(b);
        recency.output(b);
      }
      continue;
    }
    // Small places far more often than large ones.
    const unsigned span = high - low;
    const unsigned place = low + std::min(next() % span, next() % span);
    out.push_back(recency.at(place));
    recency.output(out.back());
  }
  out.resize(size);
  return out;
}

bool is_pmarc_method(std::string_view method) { return method == "-pm1-" || method == "-pm2-"; }

std::optional<std::vector<unsigned char>> compress(std::string_view method,
                                                   std::span<const unsigned char> data) {
  if (method == "-pm1-") return encode_pm1(parse(data, 10816, 244, 320), std::nullopt);
  if (method == "-pm2-") return encode_pm2(parse(data, 8192, 256, 64));
  return std::nullopt;
}

std::optional<std::vector<unsigned char>> compress_pm1(std::span<const unsigned char> data,
                                                       unsigned selector) {
  return encode_pm1(parse(data, 10816, 244, 320), selector);
}

std::optional<std::vector<unsigned char>> encode_tokens(std::string_view method,
                                                        std::span<const Token> tokens) {
  if (method == "-pm1-") return encode_pm1(tokens, std::nullopt);
  if (method == "-pm2-") return encode_pm2(tokens);
  return std::nullopt;
}

}  // namespace pmarc_encode
