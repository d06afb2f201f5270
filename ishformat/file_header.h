#pragma once
// The header record of an ISH file (line number 0): what file follows, in
// which mode, and for a volume of a multi-volume file which part it is.
// A header line is either "!"-coded (jis7, 63 bytes) or "#"-coded (jis8,
// 69 bytes); both carry the same fields, and byte 11 alone picks the mode
// of the data lines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ishformat/codec/jis7.h"
#include "ishformat/codec/line_codec.h"

namespace ish {

// Offsets of the header fields.
inline constexpr std::size_t k_hdr_volume = 1;
inline constexpr std::size_t k_hdr_size = 2;         // 4 LE
inline constexpr std::size_t k_hdr_record = 6;       // 2 LE: L of the data lines
inline constexpr std::size_t k_hdr_block_lines = 8;  // 2 LE: L - 1
inline constexpr std::size_t k_hdr_unit = 10;
inline constexpr std::size_t k_hdr_mode = 11;
inline constexpr std::size_t k_hdr_base = 12;       // 8, space-padded
inline constexpr std::size_t k_hdr_extension = 20;  // 3, space-padded
inline constexpr std::size_t k_hdr_genre = 23;
inline constexpr std::size_t k_hdr_os = 24;
inline constexpr std::size_t k_hdr_ext_type = 25;
inline constexpr std::size_t k_hdr_flag = 26;
inline constexpr std::size_t k_hdr_date = 27;          // 4 LE, MS-DOS date and time
inline constexpr std::size_t k_hdr_tz = 31;            // 3 LE, signed seconds west of UTC
inline constexpr std::size_t k_hdr_whole_crc16 = 34;   // 2 BE
inline constexpr std::size_t k_hdr_whole_crc32 = 36;   // 4 LE
inline constexpr std::size_t k_hdr_volume_size = 40;   // 4 LE
inline constexpr std::size_t k_hdr_volume_crc16 = 44;  // 2 BE
inline constexpr std::size_t k_base_size = 8;
inline constexpr std::size_t k_extension_size = 3;

// Bits of the flag byte.
inline constexpr unsigned char k_flag_time = 0x01;
inline constexpr unsigned char k_flag_zone = 0x02;
inline constexpr unsigned char k_flag_whole_crc16 = 0x04;
inline constexpr unsigned char k_flag_whole_crc32 = 0x08;
inline constexpr unsigned char k_flag_volume_crc16 = 0x10;

struct FileHeader {
  unsigned volume = 0;     // 0 for a single-volume file, else 1-based
  std::uint32_t size = 0;  // of the whole file
  Mode mode = Mode::jis7;
  std::array<unsigned char, k_base_size> base{};
  std::array<unsigned char, k_extension_size> extension{};
  unsigned char genre = 0;
  unsigned char os = 0;
  unsigned char ext_type = 1;
  unsigned char flag = 0;
  std::uint32_t date = 0;
  std::int32_t tz = 0;
  std::uint16_t whole_crc16 = 0;
  std::uint32_t whole_crc32 = 0;
  std::uint32_t volume_size = 0;
  std::uint16_t volume_crc16 = 0;
};

// One accepted header line: its fields and the record it carried, which
// tells a repeated copy from the header of another file.
struct HeaderLine {
  FileHeader header;
  std::array<unsigned char, k_longest_record> record{};
  std::size_t record_size = 0;

  bool same_record(const HeaderLine& other) const {
    return record_size == other.record_size && record == other.record;
  }
};

// Decodes a line that starts with "!" or "#" (control bytes already
// dropped). Accepted when it decodes, its check word holds, byte 0 is 0,
// the mode byte is known with its own L in bytes 6-7, and a volume number
// comes with a volume size. Nothing else is accepted.
std::optional<HeaderLine> parse_header_line(std::string_view line);

// Reads the fields of a record whose check word already holds.
std::optional<FileHeader> parse_header_record(std::span<const unsigned char> record);

// The "!"-coded header record of `header`, check word included (the
// record length and unit come from the mode).
Jis7Record build_header_record(const FileHeader& header);

// The name the header gives the file: base name cut at its first space,
// ".", extension cut at its first space, all of it cut at a 0x00 byte;
// bytes as stored.
std::string header_file_name(const FileHeader& header);

// Bytes this file or volume carries: the size, or for volume v of a
// multi-volume file its share of it (0 past the last volume).
std::uint32_t carried_size(const FileHeader& header);
// Volumes of a multi-volume file (at least 1).
std::uint32_t volume_count(const FileHeader& header);

}  // namespace ish
