#pragma once
// ISH header lines in a log: each announces one carried file in a 63-byte
// record written as 78 characters. A line is accepted when it decodes, its
// check word holds, its kind is 0 or 1, and it does not repeat the header
// accepted last (the encoders write every header three times).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexlo {

inline constexpr std::size_t k_ish_header_size = 63;
using IshHeader = std::array<unsigned char, k_ish_header_size>;

// Record offsets of the fields a header line is read for.
inline constexpr std::size_t k_ish_kind = 1;
inline constexpr std::size_t k_ish_size = 2;  // 4 bytes, low byte first
inline constexpr std::size_t k_ish_base_name = 12;
inline constexpr std::size_t k_ish_base_name_size = 8;
inline constexpr std::size_t k_ish_extension = 20;
inline constexpr std::size_t k_ish_extension_size = 3;

// The size of the carried file that a header gives (of the whole file).
std::uint32_t ish_file_size(const IshHeader& header);

// The file name a header gives: the base name cut at its first space, ".",
// the extension cut at its first space; a zero byte ends the name early.
std::string ish_file_name(const IshHeader& header);

class IshHeaderDecoder {
 public:
  // The carried file's name when `line` is a new acceptable header line;
  // none for any other line, which leaves no trace.
  std::optional<std::string> decode_ish_header_line(std::string_view line);

  const IshHeader& last_ish_header() const { return m_last; }

 private:
  IshHeader m_last{};  // all zero at the start, so a zero record is never accepted
};

}  // namespace vexlo
