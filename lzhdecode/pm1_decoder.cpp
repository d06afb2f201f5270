// -pm1- (see pmarc_decoder.h).

#include <algorithm>
#include <array>
#include <string_view>

#include "lzhdecode/bit_reader.h"
#include "lzhdecode/pmarc_decoder.h"
#include "lzhdecode/recency_list.h"
#include "lzhdecode/window.h"

namespace lzhdecode {
namespace {

constexpr std::uint32_t k_window = 16384;  // offsets reach 10815
constexpr unsigned k_max_match = 244;
constexpr unsigned k_longest_run = 216;

// A fixed prefix code of up to 5 bits, looked up by its next `Bits` bits:
// each entry holds the value (bits 3 and up) and the code's length.
template <unsigned Bits>
struct FixedCode {
  std::array<std::uint8_t, 1u << Bits> entries{};
  unsigned value(std::uint8_t entry) const { return entry >> 3; }
  unsigned length(std::uint8_t entry) const { return entry & 7; }
};

// The code whose codes for the values 0, 1, ... are `codes` (bits as
// characters; "-" for a value without a code, "" for the one value of a
// code of no bits, several codes of one value apart by a space). Every
// pattern of `Bits` bits must begin exactly one code: the tables are built
// while compiling, where a throw below stops the build.
template <unsigned Bits, std::size_t N>
constexpr FixedCode<Bits> fixed_code(const std::array<std::string_view, N>& codes) {
  FixedCode<Bits> code;
  std::array<bool, 1u << Bits> taken{};
  for (unsigned value = 0; value < N; ++value) {
    std::string_view rest = codes[value];
    if (rest == "-") continue;
    for (bool more = true; more;) {
      const std::size_t space = rest.find(' ');
      const std::string_view one = rest.substr(0, space);
      more = space != std::string_view::npos;
      if (more) rest = rest.substr(space + 1);
      unsigned bits = 0;
      for (const char c : one) bits = bits << 1 | (c == '1');
      const auto length = static_cast<unsigned>(one.size());
      const unsigned first = bits << (Bits - length);
      for (unsigned i = 0; i < 1u << (Bits - length); ++i) {
        if (taken[first + i]) throw "two codes overlap";
        taken[first + i] = true;
        code.entries[first + i] = static_cast<std::uint8_t>(value << 3 | length);
      }
    }
  }
  for (const bool t : taken) {
    if (!t) throw "a bit pattern begins no code";
  }
  return code;
}

using Codes6 = std::array<std::string_view, 6>;

// The literal class codes of the 32 selectors, for classes 0 to 5.
constexpr std::array<Codes6, 32> k_class_code_text = {{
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

constexpr std::array<FixedCode<5>, 32> class_codes() {
  std::array<FixedCode<5>, 32> codes{};
  for (unsigned h = 0; h < 32; ++h) codes[h] = fixed_code<5>(k_class_code_text[h]);
  return codes;
}
constexpr std::array<FixedCode<5>, 32> k_class_codes = class_codes();

// A literal class: its places start at base, extra bits follow.
constexpr std::uint8_t k_class_bits[6] = {4, 4, 5, 6, 6, 6};
constexpr std::uint8_t k_class_base[6] = {0, 16, 32, 64, 128, 192};

// The copy class codes, by the output so far: below 64, 576 and 2624
// bytes, and from there on.
constexpr std::array<FixedCode<3>, 4> k_copy_codes = {
    fixed_code<3>(Codes6{"0", "-", "1", "-", "-", "-"}),
    fixed_code<3>(Codes6{"00", "01", "11", "10", "-", "-"}),
    fixed_code<3>(Codes6{"000", "001", "11", "10", "01", "-"}),
    fixed_code<3>(Codes6{"000", "001", "111", "10", "01", "110"}),
};

unsigned copy_code_row(std::uint64_t output) {
  return output < 64 ? 0 : output < 576 ? 1 : output < 2624 ? 2 : 3;
}

// The extra offset bits of a copy class, by the output so far `p`.
unsigned offset_bits(unsigned copy_class, std::uint64_t p) {
  switch (copy_class) {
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
constexpr std::uint16_t k_offset_base[6] = {0, 64, 0, 64, 576, 2624};

class Pm1Decoder final : public Decoder {
 public:
  Pm1Decoder(ByteSource& source, std::uint64_t length)
      : Decoder(length), m_in(source), m_window(k_window, k_max_match, 0) {}

 protected:
  std::size_t produce(unsigned char* into, std::size_t size) override {
    if (m_window.pending() == 0 && !decode_batch()) {
      set_damaged();
      if (m_window.pending() == 0) return 0;
    }
    return m_window.take(into, size);
  }

 private:
  bool decode_batch();
  unsigned read_run_length();
  unsigned read_copy_length();
  bool copy(std::uint64_t end);

  BitReader m_in;
  Window m_window;
  RecencyList m_recency;
  const FixedCode<5>* m_classes = nullptr;  // once the selector is read
  unsigned m_run_left = 0;                  // literals still to come in this run
  bool m_copy_follows = false;              // a copy without command bit after the run
};

// 1 to 216 (16 bits at most).
unsigned Pm1Decoder::read_run_length() {
  const unsigned x = m_in.take(2);
  if (x < 3) return x + 1;
  const unsigned y = m_in.take(3);
  if (y < 7) return y + 4;
  const unsigned z = m_in.take(4);
  if (z < 14) return z + 11;
  return z == 14 ? m_in.take(6) + 25 : m_in.take(7) + 89;
}

// 3 to 244 (18 bits at most).
unsigned Pm1Decoder::read_copy_length() {
  const unsigned x = m_in.take(2);
  if (x < 3) return x + 3;
  const unsigned y = m_in.take(3);
  if (y < 5) return y + 6;
  if (y == 5) return m_in.take(2) + 11;
  if (y == 6) return m_in.take(3) + 15;
  const unsigned z = m_in.take(6);
  if (z < 62) return z + 23;
  return z == 62 ? m_in.take(5) + 85 : m_in.take(7) + 117;
}

// One copy (34 bits at most); false when it would reach before the first
// byte.
bool Pm1Decoder::copy(std::uint64_t end) {
  const std::uint64_t p = m_window.position();
  const FixedCode<3>& code = k_copy_codes[copy_code_row(p)];
  const std::uint8_t entry = code.entries[m_in.peek(3)];
  m_in.consume(code.length(entry));
  const unsigned copy_class = code.value(entry);
  const unsigned length = copy_class < 2 ? 2 : read_copy_length();
  const std::uint32_t offset = k_offset_base[copy_class] + m_in.take(offset_bits(copy_class, p));
  if (offset >= p) return false;
  const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, end - p));
  copy_touching(m_window, m_recency, offset + 1, n);
  return true;
}

// Decodes up to a batch of bytes into the window (a copy may end a little
// past the batch, never past the member). Past the packed data the reader
// gives 0 bits, which decode like any others.
bool Pm1Decoder::decode_batch() {
  const std::uint64_t limit =
      m_window.position() + std::min<std::uint64_t>(remaining(), m_window.batch());
  const std::uint64_t end = m_window.position() + remaining();
  if (!m_classes) m_classes = &k_class_codes[m_in.bits(5)];
  const FixedCode<5>& classes = *m_classes;
  while (m_window.position() < limit) {
    m_in.refill();
    if (m_run_left > 0) {
      --m_run_left;
      const std::uint8_t entry = classes.entries[m_in.peek(5)];
      m_in.consume(classes.length(entry));
      const unsigned k = classes.value(entry);
      m_window.put(m_recency.take(k_class_base[k] + m_in.take(k_class_bits[k])));
      continue;
    }
    if (m_copy_follows) {
      m_copy_follows = false;
      if (!copy(end)) return false;
      continue;
    }
    if (m_in.take(1) == 0) {
      if (!copy(end)) return false;
      continue;
    }
    m_run_left = read_run_length();
    m_copy_follows = m_run_left < k_longest_run;
  }
  return true;
}

}  // namespace

std::unique_ptr<Decoder> make_pm1_decoder(ByteSource& source, std::uint64_t length) {
  return std::unique_ptr<Decoder>(new Pm1Decoder(source, length));
}

}  // namespace lzhdecode
