#include "lha/macbinary.h"

#include <algorithm>
#include <cstring>

#include "binary/byte_cursor.h"

namespace lha {
namespace {

// Field offsets of the MacBinary header.
constexpr std::size_t k_version = 0x00;
constexpr std::size_t k_name_length = 0x01;
constexpr std::size_t k_name = 0x02;
constexpr std::size_t k_name_field_size = 63;
constexpr std::size_t k_zero1 = 0x4A;
constexpr std::size_t k_zero2 = 0x52;
constexpr std::size_t k_data_fork_length = 0x53;
constexpr std::size_t k_resource_fork_length = 0x57;
constexpr std::size_t k_modified = 0x5F;
constexpr std::size_t k_unused_from = 0x63;  // comment length and later fields: 0 here

// Seconds from 1904, the Macintosh epoch, to 1970.
constexpr std::uint32_t k_mac_epoch_offset = 2082844800u;
// The header's time is local time, the member's UTC: they may differ by up
// to the widest time zone offset.
constexpr std::uint32_t k_max_zone_offset = 14 * 60 * 60;

// The fixed-size header holds every field read from it.
static_assert(k_modified + 4 <= k_macbinary_header_size);

bool all_zero(std::span<const unsigned char> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; });
}

}  // namespace

std::optional<std::uint64_t> macbinary_file_length(
    std::span<const unsigned char, k_macbinary_header_size> first, std::string_view name,
    std::uint64_t length, std::uint32_t mtime) {
  if (first[k_version] != 0 || first[k_zero1] != 0 || first[k_zero2] != 0 ||
      !all_zero(first.subspan(k_unused_from))) {
    return std::nullopt;
  }
  const std::size_t name_length = first[k_name_length];
  if (name_length > k_name_field_size || name_length != name.size() ||
      std::memcmp(&first[k_name], name.data(), name_length) != 0 ||
      !all_zero(first.subspan(k_name + name_length, k_name_field_size - name_length))) {
    return std::nullopt;
  }
  const binary::ByteCursor fields(first);
  const std::uint64_t data_fork = *fields.at(k_data_fork_length).be32();
  const std::uint64_t resource_fork = *fields.at(k_resource_fork_length).be32();
  const std::uint64_t stream = k_macbinary_header_size + data_fork + resource_fork;
  if (((stream + 127) & ~std::uint64_t{127}) != length) return std::nullopt;
  const std::uint32_t modified = *fields.at(k_modified).be32();
  if (modified < k_mac_epoch_offset) return std::nullopt;
  const std::uint32_t unix_modified = modified - k_mac_epoch_offset;
  const std::uint32_t difference =
      unix_modified > mtime ? unix_modified - mtime : mtime - unix_modified;
  if (difference > k_max_zone_offset) return std::nullopt;
  return data_fork > 0 ? data_fork : resource_fork;
}

}  // namespace lha
