#include "ishformat/lines/kanji_recoding.h"

#include <array>

namespace ish::lines {

namespace {

constexpr unsigned char k_so = 0x0E;
constexpr unsigned char k_si = 0x0F;
constexpr unsigned char k_ss2 = 0x8E;
constexpr unsigned char k_ss3 = 0x8F;
constexpr unsigned char k_blank = 0x20;

// The full-width JIS X 0208 code of each half-width katakana A1-DF.
constexpr std::array<unsigned short, 0x3F> k_full_width = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523, 0x2525, 0x2527, 0x2529,
    0x2563, 0x2565, 0x2567, 0x2543, 0x213C, 0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B,
    0x252D, 0x252F, 0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F, 0x2541,
    0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C, 0x254D, 0x254E, 0x254F, 0x2552, 0x2555,
    0x2558, 0x255B, 0x255E, 0x255F, 0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568, 0x2569,
    0x256A, 0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C,
};
constexpr unsigned char k_voiced_mark = 0xDE;
constexpr unsigned char k_semi_voiced_mark = 0xDF;

// For each cell 21-7E of JIS rows 1 and 5: the half-width bytes it stands
// for (a voiced character two of them), 0 where it has no half-width form.
struct HalfWidth {
  unsigned char first = 0;
  unsigned char second = 0;
};
using RowForms = std::array<HalfWidth, 0x5E>;

struct HalfWidthRows {
  RowForms row1{};
  RowForms row5{};
};

constexpr HalfWidthRows make_half_width_rows() {
  HalfWidthRows rows{};
  for (unsigned i = 0; i < k_full_width.size(); ++i) {
    const unsigned code = k_full_width[i];
    RowForms& row = (code >> 8) == 0x21 ? rows.row1 : rows.row5;
    row[(code & 0xFF) - 0x21].first = static_cast<unsigned char>(0xA1 + i);
  }
  // Voiced forms follow their plain form in the table of row 5: "ka" to
  // "to" take the voicing mark one cell on, "ha" to "ho" both marks.
  for (unsigned kana = 0xB6; kana <= 0xC4; ++kana) {
    const unsigned cell = (k_full_width[kana - 0xA1] & 0xFF) + 1;
    rows.row5[cell - 0x21] = {static_cast<unsigned char>(kana), k_voiced_mark};
  }
  for (unsigned kana = 0xCA; kana <= 0xCE; ++kana) {
    const unsigned cell = (k_full_width[kana - 0xA1] & 0xFF);
    rows.row5[cell + 1 - 0x21] = {static_cast<unsigned char>(kana), k_voiced_mark};
    rows.row5[cell + 2 - 0x21] = {static_cast<unsigned char>(kana), k_semi_voiced_mark};
  }
  rows.row5[0x74 - 0x21] = {0xB3, k_voiced_mark};  // "vu": "u" and the voicing mark
  return rows;
}

constexpr HalfWidthRows k_half_width = make_half_width_rows();

bool in_jis_range(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

// Puts the Shift_JIS form of a JIS pair whose bytes came from raw offsets
// `at` and `at + step`.
void put_jis(unsigned char row, unsigned char cell, std::size_t at, std::size_t step,
             ScreenLine& out) {
  unsigned char bytes[2];
  const std::size_t n = jis_to_shift_jis(row, cell, bytes);
  out.put_converted(bytes[0], at);
  if (n == 2) out.put_converted(bytes[1], at + step);
}

// The terminal rules for one byte that is neither ESC nor part of a code.
void put_plain(unsigned char c, std::size_t at, ScreenLine& out) {
  if (c == 0x08) {
    out.back();
  } else if (c >= 0x20 && c != 0x7F) {
    out.put(c, at);
  }
}

}  // namespace

std::size_t jis_to_shift_jis(unsigned char row, unsigned char cell, unsigned char* out) {
  if (row == 0x21 || row == 0x25) {
    const HalfWidth form = (row == 0x21 ? k_half_width.row1 : k_half_width.row5)[cell - 0x21];
    if (form.first != 0) {
      out[0] = form.first;
      out[1] = form.second;
      return form.second ? 2 : 1;
    }
  }
  out[0] = static_cast<unsigned char>(((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0));
  out[1] = static_cast<unsigned char>(cell + ((row & 1) ? (cell < 0x60 ? 0x1F : 0x20) : 0x7E));
  return 2;
}

bool euc_jp_text(std::string_view raw, std::size_t begin, std::size_t end, ScreenLine& out) {
  const std::string_view bounded = raw.substr(0, end);
  bool converted = false;
  for (std::size_t i = begin; i < end;) {
    const auto c = static_cast<unsigned char>(bounded[i]);
    const unsigned char next = i + 1 < end ? static_cast<unsigned char>(bounded[i + 1]) : 0;
    if (c == k_esc) {
      i += escape_sequence_at(bounded, i).length;
      continue;
    }
    if (c < 0x80) {
      put_plain(c, i, out);
      ++i;
      continue;
    }
    converted = true;
    if (c == k_ss2 && next >= 0xA1 && next <= 0xDF) {
      out.put_converted(next, i + 1);
      i += 2;
    } else if (c >= 0xA1 && c <= 0xFE && next >= 0xA1 && next <= 0xFE) {
      put_jis(c & 0x7F, next & 0x7F, i, 1, out);
      i += 2;
    } else if (c == k_ss3 && i + 2 < end) {
      out.put_converted(k_blank, i);  // JIS X 0212 has no Shift_JIS form
      i += 3;
    } else {
      out.put_converted(k_blank, i);
      ++i;
    }
  }
  return converted;
}

bool iso_2022_jp_text(std::string_view raw, std::size_t begin, std::size_t end, ScreenLine& out) {
  const std::string_view bounded = raw.substr(0, end);
  Designation set = Designation::ascii;
  bool shifted_out = false;  // SO: half-width katakana until SI
  bool switched = false;
  for (std::size_t i = begin; i < end;) {
    const auto c = static_cast<unsigned char>(bounded[i]);
    if (c == k_esc) {
      const EscapeSequence sequence = escape_sequence_at(bounded, i);
      if (sequence.designation != Designation::none) {
        set = sequence.designation;
        switched = switched || set != Designation::ascii;
      }
      i += sequence.length;
      continue;
    }
    if (c == k_so || c == k_si) {
      shifted_out = c == k_so;
      switched = switched || shifted_out;
      ++i;
      continue;
    }
    const bool kana = shifted_out || set == Designation::jis_x0201_kana;
    if (kana && c >= 0x21 && c <= 0x5F) {
      out.put_converted(static_cast<unsigned char>(c + 0x80), i);
      ++i;
    } else if (!kana && set == Designation::jis_x0208 && in_jis_range(c)) {
      const unsigned char next = i + 1 < end ? static_cast<unsigned char>(bounded[i + 1]) : 0;
      if (in_jis_range(next)) {
        put_jis(c, next, i, 1, out);
        i += 2;
      } else {
        out.put_converted(k_blank, i);
        ++i;
      }
    } else {
      put_plain(c, i, out);
      ++i;
    }
  }
  return switched;
}

}  // namespace ish::lines
