#pragma once
// Shift_JIS text as UNIX hosts and mail gateways passed it on: in EUC-JP,
// or in ISO-2022-JP with its half-width katakana in one of the three forms
// gateways used for them. The tests make mangled logs with these; the line
// reader must turn them back.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace damage {

// How ISO-2022-JP text carries half-width katakana.
enum class KanaForm {
  escape,      // ESC ( I, then the bytes less 0x80
  shift,       // SO, the bytes less 0x80, SI
  full_width,  // the full-width JIS X 0208 characters, a voiced one composed
};

namespace kanji_detail {

inline bool is_lead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
inline bool is_kana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }

// The JIS X 0208 row and cell of a Shift_JIS pair.
inline void to_jis(unsigned char lead, unsigned char trail, unsigned char& row,
                   unsigned char& cell) {
  const unsigned base = lead <= 0x9F ? 0x70 : 0xB0;
  row = static_cast<unsigned char>((lead - base) * 2 - (trail < 0x9F ? 1 : 0));
  if (trail < 0x9F) {
    cell = static_cast<unsigned char>(trail - (trail < 0x80 ? 0x1F : 0x20));
  } else {
    cell = static_cast<unsigned char>(trail - 0x7E);
  }
}

// The full-width code of each half-width katakana A1-DF (JIS X 0208).
inline constexpr std::array<unsigned short, 0x3F> k_full_width = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523, 0x2525, 0x2527, 0x2529,
    0x2563, 0x2565, 0x2567, 0x2543, 0x213C, 0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B,
    0x252D, 0x252F, 0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F, 0x2541,
    0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C, 0x254D, 0x254E, 0x254F, 0x2552, 0x2555,
    0x2558, 0x255B, 0x255E, 0x255F, 0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568, 0x2569,
    0x256A, 0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C,
};

// The composed code of half-width `kana` followed by the voicing mark DE
// or the half-voicing mark DF, 0 when there is none.
inline unsigned composed(unsigned char kana, unsigned char mark) {
  if (mark == 0xDE) {
    if (kana == 0xB3) return 0x2574;  // "vu"
    if ((kana >= 0xB6 && kana <= 0xC4) || (kana >= 0xCA && kana <= 0xCE))
      return k_full_width[kana - 0xA1] + 1u;
  } else if (mark == 0xDF && kana >= 0xCA && kana <= 0xCE) {
    return k_full_width[kana - 0xA1] + 2u;
  }
  return 0;
}

}  // namespace kanji_detail

// `sjis` (text without line ends) in EUC-JP.
inline std::string to_euc_jp(std::string_view sjis) {
  using namespace kanji_detail;
  std::string out;
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    const auto c = static_cast<unsigned char>(sjis[i]);
    if (is_kana(c)) {
      out += '\x8E';
      out += static_cast<char>(c);
    } else if (is_lead(c) && i + 1 < sjis.size()) {
      unsigned char row;
      unsigned char cell;
      to_jis(c, static_cast<unsigned char>(sjis[++i]), row, cell);
      out += static_cast<char>(row | 0x80);
      out += static_cast<char>(cell | 0x80);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// `sjis` (text without line ends) in ISO-2022-JP, back in ASCII at its end.
inline std::string to_iso_2022_jp(std::string_view sjis, KanaForm kana_form) {
  using namespace kanji_detail;
  enum class Set { ascii, kanji, kana } set = Set::ascii;
  std::string out;
  const auto enter = [&](Set wanted) {
    if (set == wanted) return;
    if (set == Set::kana && kana_form == KanaForm::shift) out += '\x0F';
    if (wanted == Set::ascii) out += "\x1B(B";
    if (wanted == Set::kanji) out += "\x1B$B";
    if (wanted == Set::kana) out += kana_form == KanaForm::shift ? "\x0E" : "\x1B(I";
    set = wanted;
  };
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    const auto c = static_cast<unsigned char>(sjis[i]);
    if (is_kana(c) && kana_form != KanaForm::full_width) {
      if (kana_form == KanaForm::shift && set != Set::kana) enter(Set::ascii);
      enter(Set::kana);
      out += static_cast<char>(c - 0x80);
    } else if (is_kana(c)) {
      enter(Set::kanji);
      unsigned code = k_full_width[c - 0xA1];
      if (i + 1 < sjis.size()) {
        if (const unsigned joined = composed(c, static_cast<unsigned char>(sjis[i + 1]))) {
          code = joined;
          ++i;
        }
      }
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
    } else if (is_lead(c) && i + 1 < sjis.size()) {
      enter(Set::kanji);
      unsigned char row;
      unsigned char cell;
      to_jis(c, static_cast<unsigned char>(sjis[++i]), row, cell);
      out += static_cast<char>(row);
      out += static_cast<char>(cell);
    } else {
      if (kana_form == KanaForm::shift && set == Set::kana) {
        out += '\x0F';
        set = Set::ascii;
      }
      enter(Set::ascii);
      out += static_cast<char>(c);
    }
  }
  if (kana_form == KanaForm::shift && set == Set::kana) {
    out += '\x0F';
    set = Set::ascii;
  }
  enter(Set::ascii);
  return out;
}

}  // namespace damage
