#include "lzh/lzh_members.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/random_access_file.h"

namespace lzh {

bool SpanArchiveBytes::read_at(std::uint64_t offset, unsigned char* into, std::size_t count) {
  if (offset > m_bytes.size() || count > m_bytes.size() - offset) return false;
  if (count > 0) std::memcpy(into, m_bytes.data() + offset, count);
  return true;
}

std::uint64_t FileArchiveBytes::size() const { return m_file.size(); }

bool FileArchiveBytes::read_at(std::uint64_t offset, unsigned char* into, std::size_t count) {
  return m_file.read_at(offset, into, count);
}

namespace {

// The fixed part that every header level shares.
constexpr std::size_t k_prefix_size = 22;
constexpr std::size_t k_method_offset = 2;
constexpr std::size_t k_method_size = 5;
constexpr std::size_t k_packed_size_offset = 7;
constexpr std::size_t k_original_size_offset = 11;
constexpr std::size_t k_level_offset = 20;
constexpr std::string_view k_directory_method = "-lhd-";

// Levels 0 and 1: byte 0 counts the header bytes after the first two; the
// name field follows its length byte. After the name a level-0 header has
// its CRC (2 bytes), a level-1 header its CRC, OS id and the size of the
// first extended header (5 bytes), which its packed size already counts.
constexpr std::size_t k_short_size_offset = 0;
constexpr std::size_t k_short_size_base = 2;
constexpr std::size_t k_name_length_offset = 21;
constexpr std::size_t k_name_offset = 22;
constexpr std::size_t k_level0_after_name = 2;
constexpr std::size_t k_level1_after_name = 5;

// Levels 2 and 3: the name is the data of the extended header of type 0x01.
constexpr std::size_t k_os_id_offset = 23;
constexpr unsigned char k_name_extension = 0x01;
// One writer gives level-2 headers with this OS id a total size 2 short.
constexpr unsigned char k_short_level2_os_id = 'K';
constexpr std::size_t k_short_level2_correction = 2;
constexpr std::size_t k_level2_size_offset = 0;
constexpr std::size_t k_level2_first_extension = 24;
constexpr std::size_t k_level3_size_offset = 24;
constexpr std::size_t k_level3_first_extension = 28;

// Bounds-checked little-endian reads over a span.
class ByteView {
 public:
  explicit ByteView(std::span<const unsigned char> bytes) : m_bytes(bytes) {}
  std::size_t size() const { return m_bytes.size(); }
  std::optional<std::uint8_t> u8(std::size_t at) const {
    if (at + 1 > m_bytes.size()) return std::nullopt;
    return m_bytes[at];
  }
  std::optional<std::uint16_t> le16(std::size_t at) const {
    if (at + 2 > m_bytes.size()) return std::nullopt;
    return static_cast<std::uint16_t>(m_bytes[at] | m_bytes[at + 1] << 8);
  }
  std::optional<std::uint32_t> le32(std::size_t at) const {
    if (at + 4 > m_bytes.size()) return std::nullopt;
    return static_cast<std::uint32_t>(m_bytes[at]) |
           static_cast<std::uint32_t>(m_bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(m_bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(m_bytes[at + 3]) << 24;
  }
  std::optional<std::span<const unsigned char>> bytes(std::size_t at, std::size_t count) const {
    if (at > m_bytes.size() || count > m_bytes.size() - at) return std::nullopt;
    return m_bytes.subspan(at, count);
  }

 private:
  std::span<const unsigned char> m_bytes;
};

// A stored name up to its first NUL byte.
std::string name_from(std::span<const unsigned char> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  return std::string(bytes.begin(), end);
}

// What the level-specific part of a header gave.
struct HeaderBody {
  std::uint64_t size =
      0;  // from the header's start to the packed data (level 1: to its extended headers)
  std::string name;
};

// Levels 0 and 1.
std::optional<HeaderBody> read_short_header(ArchiveBytes& bytes, std::uint64_t start,
                                            const ByteView& prefix, unsigned level) {
  const std::size_t size = k_short_size_base + *prefix.u8(k_short_size_offset);
  const std::size_t name_length = *prefix.u8(k_name_length_offset);
  const std::size_t after_name = level == 0 ? k_level0_after_name : k_level1_after_name;
  if (k_name_offset + name_length + after_name > size) return std::nullopt;
  if (start + size > bytes.size()) return std::nullopt;
  unsigned char name[255];
  if (!bytes.read_at(start + k_name_offset, name, name_length)) return std::nullopt;
  return HeaderBody{size, name_from(std::span<const unsigned char>(name, name_length))};
}

// The data of the first extended header of type 0x01 in the chain that
// begins with the size field at `first`; each header is its type byte, its
// data and the size field of the next, `width` bytes wide. A size of 0 ends
// the chain. Empty when there is no such header, none when a size does not
// fit in the header.
std::optional<std::string> find_name_extension(const ByteView& header, std::size_t first,
                                               std::size_t width) {
  std::optional<std::string> name;
  for (std::size_t at = first;;) {
    const auto size = width == 2 ? std::optional<std::uint32_t>(header.le16(at)) : header.le32(at);
    if (!size) return std::nullopt;
    if (*size == 0) break;
    // The header occupies [type_at, type_at + size): type, data, next size.
    const std::size_t type_at = at + width;
    if (*size < 1 + width || *size > header.size() - type_at) return std::nullopt;
    if (!name && *header.u8(type_at) == k_name_extension) {
      name = name_from(*header.bytes(type_at + 1, *size - 1 - width));
    }
    at = type_at + *size - width;
  }
  return name ? std::move(*name) : std::string();
}

// Levels 2 and 3: the whole header is read (its size is capped) and its
// extended headers walked.
std::optional<HeaderBody> read_long_header(ArchiveBytes& bytes, std::uint64_t start,
                                           const ByteView& prefix, unsigned level) {
  const std::size_t first = level == 2 ? k_level2_first_extension : k_level3_first_extension;
  const std::size_t width = level == 2 ? 2 : 4;
  std::uint64_t size;
  if (level == 2) {
    unsigned char os_id = 0;
    if (!bytes.read_at(start + k_os_id_offset, &os_id, 1)) return std::nullopt;
    size = *prefix.le16(k_level2_size_offset);
    if (os_id == k_short_level2_os_id) size += k_short_level2_correction;
  } else {
    unsigned char field[4];
    if (!bytes.read_at(start + k_level3_size_offset, field, sizeof field)) return std::nullopt;
    size = *ByteView(field).le32(0);
  }
  if (size < first + width || size > k_max_lzh_header_size) return std::nullopt;
  if (start + size > bytes.size()) return std::nullopt;
  std::vector<unsigned char> header(static_cast<std::size_t>(size));
  if (!bytes.read_at(start, header.data(), header.size())) return std::nullopt;
  auto name = find_name_extension(ByteView(header), first, width);
  if (!name) return std::nullopt;
  return HeaderBody{size, std::move(*name)};
}

}  // namespace

LzhStep LzhMemberWalk::next(LzhMember& member) {
  while (!m_ended) {
    const std::uint64_t start = m_offset;
    unsigned char first = 0;
    if (start == m_bytes.size() || (m_bytes.read_at(start, &first, 1) && first == 0)) {
      m_ended = true;
      m_ending = LzhStep::end;
      break;
    }
    unsigned char fixed[k_prefix_size];
    std::optional<HeaderBody> body;
    if (m_bytes.read_at(start, fixed, sizeof fixed)) {
      const ByteView prefix(fixed);
      const unsigned level = *prefix.u8(k_level_offset);
      if (level <= 1) {
        body = read_short_header(m_bytes, start, prefix, level);
      } else if (level <= 3) {
        body = read_long_header(m_bytes, start, prefix, level);
      }
      if (body) {
        const std::uint32_t packed = *prefix.le32(k_packed_size_offset);
        m_offset = start + body->size + packed;
        const std::string_view method(reinterpret_cast<const char*>(fixed) + k_method_offset,
                                      k_method_size);
        if (method == k_directory_method) continue;
        member.name = std::move(body->name);
        member.header_offset = start;
        member.level = level;
        member.method = method;
        member.packed_size = packed;
        member.original_size = *prefix.le32(k_original_size_offset);
        member.header_size = body->size;
        return LzhStep::member;
      }
    }
    m_ended = true;
    m_ending = LzhStep::stop;
  }
  return m_ending;
}

LzhListing list_lzh_members(ArchiveBytes& bytes) {
  LzhListing listing;
  LzhMemberWalk walk(bytes);
  LzhMember member;
  LzhStep step;
  while ((step = walk.next(member)) == LzhStep::member)
    listing.members.push_back(std::move(member));
  listing.ending = step;
  listing.offset = walk.offset();
  return listing;
}

}  // namespace lzh
