#pragma once
// The non-kana line codec: a 69-byte record as 79 bytes of Shift_JIS text
// without half-width katakana. Byte 0 is the jis7 symbol of the line number;
// record bytes 1-68 are a 544-bit stream taken 14 bits at a time under a
// budget of 75 output bytes: a value below 91*123 becomes a jis7 symbol and
// an NK symbol (a lead byte there is followed by a 7-bit trail symbol), a
// larger one a lead byte and a trail byte. A short tail closes the line.

#include <array>
#include <cstddef>
#include <string_view>

namespace ish {

inline constexpr std::size_t k_nonkana_record = 69;
inline constexpr std::size_t k_nonkana_line = 79;

using NonKanaRecord = std::array<unsigned char, k_nonkana_record>;

// Decodes the first 79 bytes of `line`; false when the line is shorter, a
// byte is not in the alphabet its position needs, or a value is out of range.
// `record` is written only on success.
bool decode_nonkana(std::string_view line, NonKanaRecord& record);

// The 79 bytes that carry `record`, whose byte 0 (the line number) must be
// below 91.
std::array<char, k_nonkana_line> encode_nonkana(const NonKanaRecord& record);

}  // namespace ish
