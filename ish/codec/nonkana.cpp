#include "ish/codec/nonkana.h"

#include <algorithm>

#include "ish/codec/alphabets.h"
#include "ish/codec/bit_stream.h"

namespace ish {

namespace {

constexpr int k_budget = 75;
constexpr unsigned k_pair_values = 91 * 123;  // values below this are a jis7 + NK pair
constexpr unsigned k_trail_radix = 182;
constexpr unsigned k_lead_pairs = 29;  // LEAD indices 0-28 open a lead + trail pair
constexpr std::size_t k_stream_bytes = k_nonkana_record - 1;

}  // namespace

bool decode_nonkana(std::string_view line, NonKanaRecord& record) {
  if (line.size() < k_nonkana_line) return false;
  const auto* c = reinterpret_cast<const unsigned char*>(line.data());
  NonKanaRecord out;
  out[0] = k_jis7_values[c[0]];
  if (out[0] == k_not_in_alphabet) return false;
  BitWriter writer;
  // Every step reads as many bytes as it takes from the budget, so the
  // loop and the tail together read exactly bytes 1-78.
  int budget = k_budget;
  std::size_t pos = 1;
  while (budget >= 0) {
    const unsigned char first = c[pos++];
    const unsigned a = k_jis7_values[first];
    if (a != k_not_in_alphabet) {
      const unsigned b = k_nk_values[c[pos++]];
      if (b == k_not_in_alphabet) return false;
      writer.put(123 * a + b, 14);
      budget -= 2;
      if (b >= k_j7_size) {
        const unsigned t = k_sj2_values[c[pos++]];
        if (t >= 128) return false;
        writer.put(t, 7);
        budget -= 1;
      }
    } else {
      const unsigned lead = k_lead_values[first];
      if (lead >= k_lead_pairs) return false;
      const unsigned t = k_sj2_values[c[pos++]];
      if (t == k_not_in_alphabet) return false;
      const unsigned v = k_pair_values + k_trail_radix * lead + t;
      if (v > 0x3FFF) return false;
      writer.put(v, 14);
      budget -= 2;
    }
  }
  if (budget == -1) {
    const unsigned a = k_jis7_values[c[pos]];
    const unsigned b = k_jis7_values[c[pos + 1]];
    if (a == k_not_in_alphabet || b == k_not_in_alphabet) return false;
    const unsigned v = 91 * a + b;
    if (v > 0x1FFF) return false;
    writer.put(v, 13);
  } else if (budget == -2) {
    const unsigned a = k_jis7_values[c[pos]];
    if (a == k_not_in_alphabet) return false;
    writer.put(a, 7);
  }
  writer.copy_to(out.data() + 1, k_stream_bytes);
  record = out;
  return true;
}

std::array<char, k_nonkana_line> encode_nonkana(const NonKanaRecord& record) {
  std::array<char, k_nonkana_line> line{};
  line[0] = k_jis7_alphabet[record[0] % k_j7_size];
  BitReader reader(record.data() + 1, k_stream_bytes);
  int budget = k_budget;
  std::size_t pos = 1;
  const auto put = [&line, &pos](unsigned char c) { line[pos++] = static_cast<char>(c); };
  while (budget >= 0) {
    const unsigned v = reader.take(14);
    if (v < k_pair_values) {
      const unsigned b = v % 123;
      put(static_cast<unsigned char>(k_jis7_alphabet[v / 123]));
      put(k_nk_symbols[b]);
      budget -= 2;
      if (b >= k_j7_size) {
        put(k_sj2_symbols[reader.take(7)]);
        budget -= 1;
      }
    } else {
      const unsigned w = v - k_pair_values;
      put(k_lead_symbols[w / k_trail_radix]);
      put(k_sj2_symbols[w % k_trail_radix]);
      budget -= 2;
    }
  }
  if (budget == -1) {
    const unsigned v = reader.take(13);
    put(static_cast<unsigned char>(k_jis7_alphabet[v / 91]));
    put(static_cast<unsigned char>(k_jis7_alphabet[v % 91]));
  } else if (budget == -2) {
    put(static_cast<unsigned char>(k_jis7_alphabet[reader.take(7)]));
  }
  return line;
}

}  // namespace ish
