#pragma once
// Where the command block of a ray file lies.
//
// A ray file starts with 3 bytes that are set aside unread, then the
// 60-byte RayHeader. Seven sections follow the header, passed over by the
// lengths the header gives, and then the command block. Numbers are
// unsigned 16-bit words, low byte first.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>

namespace qorvet {

inline constexpr std::size_t k_lead_length = 3;
inline constexpr std::size_t k_header_length = 60;
// File offset of section 1: the first byte after the header.
inline constexpr std::size_t k_sections_offset = k_lead_length + k_header_length;

// Offsets inside RayHeader of the seven section lengths, in the order the
// sections follow each other. The word at header offset 42 plays no part.
inline constexpr std::size_t k_section_length_offsets[] = {38, 40, 44, 46, 48, 50, 52};
inline constexpr std::size_t k_block_length_offset = 54;

inline constexpr std::uint32_t k_max_word = 0xFFFF;
// No header can place the end of the command block further into the file.
inline constexpr std::uint32_t k_max_ray_extent =
    k_sections_offset + (std::size(k_section_length_offsets) + 1) * k_max_word;

struct RayLayout {
  // File offset of the command block: 63 plus the seven section lengths,
  // summed in 32 bits so that together they may pass 65,535.
  std::uint32_t block_offset = 0;
  // `command_block_length` of the header.
  std::uint16_t block_length = 0;

  // File offset of the byte after the command block.
  std::uint32_t extent() const { return block_offset + block_length; }
};

// Reads the layout from the first bytes of a ray file. Nothing of the lead
// bytes or the header is tested: any 63 bytes give a layout. Returns
// nullopt when `file` ends inside the header.
std::optional<RayLayout> read_ray_layout(std::span<const unsigned char> file);

}  // namespace qorvet
