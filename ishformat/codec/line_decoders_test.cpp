// The line decoders against plain ones written straight from the line
// formats, a character at a time: same verdict and same record on valid
// lines, on lines with a few bytes changed and on lines of random bytes.
// The decoders under test are shaped for speed (pair tables, digits found
// out of order, packed words), so every shortcut is checked here.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ishformat/codec/alphabets.h"
#include "ishformat/codec/jis7.h"
#include "ishformat/codec/line_codec.h"
#include "ishformat/codec/nonkana.h"
#include "ishformat/codec/nonkana_forms.h"
#include "ishformat/codec/sjis.h"

namespace ish {
namespace {

using Bytes = std::vector<unsigned char>;

// Least significant bit first, as every mode packs its stream.
class PlainBits {
 public:
  explicit PlainBits(std::size_t bytes) : m_bytes(bytes, 0) {}
  void put(unsigned value, unsigned width) {
    for (unsigned i = 0; i < width; ++i, ++m_at) {
      if (m_at / 8 < m_bytes.size() && (value >> i & 1))
        m_bytes[m_at / 8] = static_cast<unsigned char>(m_bytes[m_at / 8] | 1u << (m_at % 8));
    }
  }
  const Bytes& bytes() const { return m_bytes; }

 private:
  Bytes m_bytes;
  std::size_t m_at = 0;
};

unsigned byte_at(const std::string& line, std::size_t i) {
  return static_cast<unsigned char>(line[i]);
}
bool valid(unsigned value) { return value != k_not_in_alphabet; }

std::optional<Bytes> plain_jis7(const std::string& line) {
  if (line.size() < k_jis7_line) return std::nullopt;
  PlainBits bits(k_jis7_record);
  for (std::size_t i = 0; i < 4; ++i) {
    const unsigned v = k_jis7_values[byte_at(line, i)];
    if (!valid(v)) return std::nullopt;
    bits.put(v & 63, 6);
  }
  for (std::size_t i = 4; i < k_jis7_line; i += 2) {
    const unsigned a = k_jis7_values[byte_at(line, i)];
    const unsigned b = k_jis7_values[byte_at(line, i + 1)];
    if (!valid(a) || !valid(b)) return std::nullopt;
    bits.put((91 * a + b) % 8192, 13);
  }
  return bits.bytes();
}

std::optional<Bytes> plain_nonkana(const std::string& line) {
  if (line.size() < k_nonkana_line) return std::nullopt;
  Bytes record(1, k_jis7_values[byte_at(line, 0)]);
  if (!valid(record[0])) return std::nullopt;
  PlainBits bits(k_nonkana_record - 1);
  int budget = 75;
  std::size_t pos = 1;
  while (budget >= 0) {
    const unsigned a = k_jis7_values[byte_at(line, pos)];
    if (valid(a)) {
      const unsigned b = k_nk_values[byte_at(line, pos + 1)];
      if (!valid(b)) return std::nullopt;
      bits.put(123 * a + b, 14);
      pos += 2;
      budget -= 2;
      if (b >= k_j7_size) {  // a lead byte: a 7-bit trail follows
        const unsigned t = k_sj2_values[byte_at(line, pos)];
        if (t >= 128) return std::nullopt;
        bits.put(t, 7);
        pos += 1;
        budget -= 1;
      }
    } else {
      const unsigned lead = k_lead_values[byte_at(line, pos)];
      const unsigned t = k_sj2_values[byte_at(line, pos + 1)];
      if (lead >= 29 || !valid(t)) return std::nullopt;
      const unsigned v = 91 * 123 + 182 * lead + t;
      if (v > 0x3FFF) return std::nullopt;
      bits.put(v, 14);
      pos += 2;
      budget -= 2;
    }
  }
  if (budget == -1) {
    const unsigned a = k_jis7_values[byte_at(line, pos)];
    const unsigned b = k_jis7_values[byte_at(line, pos + 1)];
    if (!valid(a) || !valid(b) || 91 * a + b > 0x1FFF) return std::nullopt;
    bits.put(91 * a + b, 13);
  } else if (budget == -2) {
    const unsigned a = k_jis7_values[byte_at(line, pos)];
    if (!valid(a)) return std::nullopt;
    bits.put(a, 7);
  }
  record.insert(record.end(), bits.bytes().begin(), bits.bytes().end());
  return record;
}

std::optional<Bytes> plain_sjis(const std::string& line) {
  if (line.size() < k_sjis_line) return std::nullopt;
  PlainBits bits(k_sjis_record);
  const unsigned first = k_j8_values[byte_at(line, 0)];
  if (!valid(first)) return std::nullopt;
  bits.put(first, 7);
  bool after_lead = false;
  // The value of the byte at `i` in the state it is read in.
  const auto symbol = [&](std::size_t i) {
    const unsigned c = byte_at(line, i);
    const unsigned v = after_lead ? k_sj2_values[c] : k_sj1_values[c];
    after_lead = !after_lead && is_ish_lead_byte(static_cast<unsigned char>(c));
    return v;
  };
  std::size_t pos = 1;
  for (int g = 0; g < 38; ++g, pos += 2) {
    const unsigned a = symbol(pos);
    const unsigned b = symbol(pos + 1);
    if (!valid(a) || !valid(b) || 182 * a + b > 0x7FFF) return std::nullopt;
    bits.put(182 * a + b, 15);
  }
  unsigned last = byte_at(line, pos);
  if (!after_lead && last >= 0xC9 && last <= 0xDF) last -= 0x40;
  const unsigned v = after_lead ? k_sj2_values[last] : k_sj1_values[last];
  if (v >= 128) return std::nullopt;
  bits.put(v, 7);
  return bits.bytes();
}

struct Case {
  Mode mode;
  std::optional<Bytes> (*plain)(const std::string&);
};

const Case k_cases[] = {
    {Mode::jis7, plain_jis7},
    {Mode::sjis, plain_sjis},
    {Mode::nonkana, plain_nonkana},
};

// Bytes that matter to some alphabet's edges, plus any byte at all.
unsigned char some_byte(std::mt19937& gen) {
  static const unsigned char k_edges[] = {0x00, 0x20, 0x21, 0x22, 0x23, 0x24, 0x2D, 0x2E, 0x2F,
                                          0x3F, 0x40, 0x5F, 0x60, 0x61, 0x7E, 0x7F, 0x80, 0x88,
                                          0x89, 0x97, 0x98, 0x99, 0x9F, 0xA0, 0xA1, 0xC9, 0xDF,
                                          0xE0, 0xE9, 0xEA, 0xF8, 0xF9, 0xFF};
  if (gen() % 2) return k_edges[gen() % std::size(k_edges)];
  return static_cast<unsigned char>(gen());
}

// The forms of the non-kana decoder that this processor runs: each finds
// the step starts its own way, so each is held to the plain decoder.
struct NonKanaForm {
  const char* name;
  bool (*decode)(std::string_view, NonKanaRecord&);
  bool runs;
};

const NonKanaForm k_nonkana_forms[] = {
    {"walk", decode_nonkana_walk, true},
    {"wide", decode_nonkana_wide, nonkana_wide_available()},
};

void expect_same_forms(const std::optional<Bytes>& plain, const std::string& line, const char* what,
                       int i) {
  for (const NonKanaForm& form : k_nonkana_forms) {
    if (!form.runs) continue;
    NonKanaRecord record;
    record.fill(0xA5);
    const bool ok = form.decode(line, record);
    ASSERT_EQ(ok, plain.has_value()) << form.name << " " << what << " " << i;
    const Bytes got(record.begin(), record.end());
    ASSERT_EQ(got, ok ? *plain : Bytes(record.size(), 0xA5))
        << form.name << " " << what << " " << i;
  }
}

void expect_same(const Case& c, const std::string& line, const char* what, int i) {
  const ModeInfo& info = mode_info(c.mode);
  const auto plain = c.plain(line);
  Bytes record(info.record, 0xA5);
  const bool ok = decode_line(c.mode, line, record.data());
  ASSERT_EQ(ok, plain.has_value()) << info.name << " " << what << " " << i;
  if (ok) {
    ASSERT_EQ(record, *plain) << info.name << " " << what << " " << i;
  }
  if (c.mode == Mode::nonkana) expect_same_forms(plain, line, what, i);
}

TEST(LineDecoders, AgreeWithPlainDecodersOnValidAndDamagedLines) {
  std::mt19937 gen(23);
  for (const Case& c : k_cases) {
    const ModeInfo& info = mode_info(c.mode);
    for (int i = 0; i < 4000; ++i) {
      Bytes record(info.record);
      for (auto& b : record) b = static_cast<unsigned char>(gen());
      record[0] = static_cast<unsigned char>(gen() % (info.record + 1));
      char text[k_longest_line];
      const std::string line(text, encode_line(c.mode, record.data(), text));
      expect_same(c, line, "valid line", i);
      std::string damaged = line;
      const int changes = 1 + static_cast<int>(gen() % 3);
      for (int k = 0; k < changes; ++k)
        damaged[gen() % damaged.size()] = static_cast<char>(some_byte(gen));
      expect_same(c, damaged, "damaged line", i);
    }
  }
}

// Random bytes from the union of the alphabets: nearly every such line is
// rejected somewhere, and where it is must not matter.
TEST(LineDecoders, AgreeWithPlainDecodersOnRandomLines) {
  std::mt19937 gen(29);
  for (const Case& c : k_cases) {
    const ModeInfo& info = mode_info(c.mode);
    for (int i = 0; i < 4000; ++i) {
      std::string line(info.line, ' ');
      for (auto& ch : line) ch = static_cast<char>(some_byte(gen));
      expect_same(c, line, "random line", i);
    }
  }
}

// Lines that keep to the bytes each position may hold decode, and agree
// (every step kind and every tail of a non-kana line is reached).
TEST(LineDecoders, AgreeWithPlainDecodersOnLinesOfAlphabetBytes) {
  std::mt19937 gen(31);
  const auto pick = [&gen](const auto& symbols) {
    return static_cast<char>(symbols[gen() % symbols.size()]);
  };
  for (const Case& c : k_cases) {
    const ModeInfo& info = mode_info(c.mode);
    for (int i = 0; i < 4000; ++i) {
      std::string line;
      bool after_lead = false;
      while (line.size() < info.line) {
        char ch;
        if (after_lead) {
          ch = pick(k_sj2_symbols);
        } else if (c.mode == Mode::sjis) {
          ch = pick(k_sj1_symbols);
        } else {
          ch = gen() % 4 ? pick(k_jis7_alphabet) : pick(k_lead_symbols);
        }
        after_lead = !after_lead && is_ish_lead_byte(static_cast<unsigned char>(ch));
        line += ch;
      }
      expect_same(c, line, "alphabet line", i);
    }
  }
}

// Non-kana lines built to reach every way the steps can run: jis7 symbols
// and lead bytes in runs of every length (so three-byte steps start on odd
// and on even bytes, in a row and far apart, up to the last step), the
// tails of two, one and no bytes, and bytes at the alphabets' edges
// dropped in. Lines longer than 79 bytes decode their first 79; shorter
// ones never decode.
TEST(LineDecoders, NonKanaFormsAgreeOnEveryKindOfStepRun) {
  std::mt19937 gen(37);
  const auto pick = [&gen](const auto& symbols) {
    return static_cast<char>(symbols[gen() % symbols.size()]);
  };
  for (int i = 0; i < 20000; ++i) {
    const unsigned lead_share = gen() % 8;  // in eighths
    std::string line(1, pick(k_jis7_alphabet));
    while (line.size() < k_nonkana_line) {
      if (gen() % 8 < lead_share)
        line += pick(k_lead_symbols);
      else if (gen() % 4 == 0)
        line += pick(k_sj2_symbols);
      else
        line += pick(k_jis7_alphabet);
    }
    if (i % 4 == 1) line[gen() % line.size()] = static_cast<char>(some_byte(gen));
    if (i % 8 == 3) line += static_cast<char>(some_byte(gen));
    expect_same(k_cases[2], line, "step run line", i);
    expect_same(k_cases[2], line.substr(0, k_nonkana_line - 1), "short line", i);
  }
}

// The vector form against the walk on lines of any bytes at all, most of
// them rejected at some step: where the verdict comes from must not matter.
TEST(LineDecoders, WideNonKanaFormAgreesWithTheWalkOnAnyBytes) {
  if (!nonkana_wide_available()) GTEST_SKIP() << "this processor lacks AVX2";
  std::mt19937 gen(41);
  for (int i = 0; i < 50000; ++i) {
    std::string line(k_nonkana_line, ' ');
    for (auto& ch : line) ch = static_cast<char>(i % 2 ? some_byte(gen) : gen());
    NonKanaRecord walked;
    NonKanaRecord wide;
    walked.fill(0x5A);
    wide.fill(0x5A);
    ASSERT_EQ(decode_nonkana_wide(line, wide), decode_nonkana_walk(line, walked)) << i;
    ASSERT_EQ(wide, walked) << i;
  }
}

}  // namespace
}  // namespace ish
