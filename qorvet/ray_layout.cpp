#include "qorvet/ray_layout.h"

#include "binary/byte_cursor.h"

namespace qorvet {

std::optional<RayLayout> read_ray_layout(std::span<const unsigned char> file) {
  if (file.size() < k_sections_offset) return std::nullopt;
  // The header's words, by their offsets inside it.
  const binary::ByteCursor fields(file);
  const auto word = [&fields](std::size_t offset) {
    return fields.at(k_lead_length + offset).le16();
  };
  RayLayout layout;
  layout.block_offset = k_sections_offset;
  for (const std::size_t offset : k_section_length_offsets) layout.block_offset += *word(offset);
  layout.block_length = *word(k_block_length_offset);
  return layout;
}

}  // namespace qorvet
