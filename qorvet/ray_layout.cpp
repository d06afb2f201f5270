#include "qorvet/ray_layout.h"

namespace qorvet {

namespace {

// The little-endian word at `offset` of a span that the caller has checked
// to hold it.
std::uint16_t le16(std::span<const unsigned char> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

std::optional<RayLayout> read_ray_layout(std::span<const unsigned char> file) {
  if (file.size() < k_sections_offset) return std::nullopt;
  const std::span<const unsigned char> header = file.subspan(k_lead_length, k_header_length);
  RayLayout layout;
  layout.block_offset = k_sections_offset;
  for (const std::size_t offset : k_section_length_offsets)
    layout.block_offset += le16(header, offset);
  layout.block_length = le16(header, k_block_length_offset);
  return layout;
}

}  // namespace qorvet
