#pragma once
// Where the fields of an LZH member header lie, level by level. The member
// walk (lzh_members.cpp) and lha's reading of a member's data
// (lha/member_data.cpp) read headers by these offsets alone, through a
// binary::ByteCursor.

#include <cstddef>
#include <string_view>

namespace lzh::header {

// The fixed part that every level shares.
inline constexpr std::size_t k_prefix_size = 22;
inline constexpr std::size_t k_method_offset = 2;
inline constexpr std::size_t k_method_size = 5;
inline constexpr std::size_t k_packed_size_offset = 7;
inline constexpr std::size_t k_original_size_offset = 11;
// A DOS date and time (date in the high 16 bits) at levels 0 and 1, Unix
// seconds at levels 2 and 3.
inline constexpr std::size_t k_time_offset = 15;
inline constexpr std::size_t k_level_offset = 20;
// Directories and symbolic links: no file data.
inline constexpr std::string_view k_directory_method = "-lhd-";

// Levels 0 and 1: byte 0 counts the header bytes after the first two; the
// name field follows its length byte. After the name a level-0 header has
// its CRC-16 (2 bytes), a level-1 header its CRC-16, OS id and the size of
// the first extended header (5 bytes), which its packed size already
// counts.
inline constexpr std::size_t k_short_size_offset = 0;
inline constexpr std::size_t k_short_size_base = 2;
inline constexpr std::size_t k_name_length_offset = 21;
inline constexpr std::size_t k_name_offset = 22;
inline constexpr std::size_t k_level0_after_name = 2;
inline constexpr std::size_t k_level1_after_name = 5;
// The OS id follows the name's CRC-16.
inline constexpr std::size_t k_short_os_id_after_name = 2;
// The fixed bytes and the CRC-16 of an empty name.
inline constexpr std::size_t k_short_header_min = k_name_offset + k_level0_after_name;

// PMarc (-pm0-, -pm1-, -pm2-) writes level-0 headers whose bytes after the
// name and its CRC, where other writers keep an extended area (OS id,
// time, mode), are the member's comment in plain text.
inline bool is_pmarc_method(std::string_view method) {
  return method.size() == k_method_size && method.starts_with("-pm") && method.ends_with('-');
}

// Levels 2 and 3: the CRC-16 and the OS id stand at fixed offsets; the
// name is the data of the extended header of type 0x01.
inline constexpr std::size_t k_long_crc_offset = 21;
inline constexpr std::size_t k_os_id_offset = 23;
inline constexpr std::size_t k_long_header_min = 24;
inline constexpr std::size_t k_level2_size_offset = 0;
inline constexpr std::size_t k_level2_first_extension = 24;
inline constexpr std::size_t k_level3_size_offset = 24;
inline constexpr std::size_t k_level3_first_extension = 28;
// One writer gives level-2 headers with this OS id a total size 2 short.
inline constexpr unsigned char k_short_level2_os_id = 'K';
inline constexpr std::size_t k_short_level2_correction = 2;

// Types of extended headers.
inline constexpr unsigned char k_name_extension = 0x01;
inline constexpr unsigned char k_unix_time_extension = 0x54;

}  // namespace lzh::header
