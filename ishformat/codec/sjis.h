#pragma once
// The sjis line codec: a 73-byte record as 78 bytes of Shift_JIS text. The
// first byte is a J8 symbol (7 bits); then 38 groups of 15 bits, each split
// into two base-182 symbols written from SJ1, or from SJ2 right after a lead
// byte (the lead state carries across groups); then a last 7-bit symbol,
// which in the normal state is moved up by 0x40 when it would be a lone lead
// byte at the end of the line.

#include <array>
#include <cstddef>
#include <string_view>

namespace ish {

inline constexpr std::size_t k_sjis_record = 73;
inline constexpr std::size_t k_sjis_line = 78;

using SjisRecord = std::array<unsigned char, k_sjis_record>;

// Decodes the first 78 bytes of `line`; false when the line is shorter, a
// byte is not in the alphabet its position needs, or a value is out of range.
// `record` is written only on success.
bool decode_sjis(std::string_view line, SjisRecord& record);

// The 78 bytes that carry `record`.
std::array<char, k_sjis_line> encode_sjis(const SjisRecord& record);

}  // namespace ish
