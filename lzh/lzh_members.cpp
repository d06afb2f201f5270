#include "lzh/lzh_members.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "binary/byte_cursor.h"
#include "lzh/lzh_header_layout.h"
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

using binary::ByteCursor;
using namespace header;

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
  unsigned char os_id = 0;
  std::string comment;  // PMarc's, where other writers have their OS id
};

// Levels 0 and 1.
std::optional<HeaderBody> read_short_header(ArchiveBytes& bytes, std::uint64_t start,
                                            const ByteCursor& prefix, unsigned level,
                                            std::string_view method) {
  const std::size_t size = k_short_size_base + *prefix.at(k_short_size_offset).u8();
  const std::size_t name_length = *prefix.at(k_name_length_offset).u8();
  const std::size_t after_name = level == 0 ? k_level0_after_name : k_level1_after_name;
  if (k_name_offset + name_length + after_name > size) return std::nullopt;
  if (start + size > bytes.size()) return std::nullopt;
  unsigned char name[255];
  if (!bytes.read_at(start + k_name_offset, name, name_length)) return std::nullopt;
  HeaderBody body{size, name_from(std::span<const unsigned char>(name, name_length)), 0, {}};
  if (level == 0 && is_pmarc_method(method)) {
    const std::size_t at = k_name_offset + name_length + k_level0_after_name;
    body.comment.resize(size - at);
    if (!bytes.read_at(start + at, reinterpret_cast<unsigned char*>(body.comment.data()),
                       body.comment.size())) {
      return std::nullopt;
    }
    return body;
  }
  const std::size_t os_id_at = k_name_offset + name_length + k_short_os_id_after_name;
  if (os_id_at < size && !bytes.read_at(start + os_id_at, &body.os_id, 1)) return std::nullopt;
  return body;
}

// The data of the first extended header of type 0x01 in the chain that
// begins with the size field at `first`; each header is its type byte, its
// data and the size field of the next, `width` bytes wide. A size of 0 ends
// the chain. Empty when there is no such header, none when a size does not
// fit in the header.
std::optional<std::string> find_name_extension(const ByteCursor& header, std::size_t first,
                                               std::size_t width) {
  std::optional<std::string> name;
  for (std::size_t at = first;;) {
    ByteCursor field = header.at(at);
    const auto size = width == 2 ? std::optional<std::uint32_t>(field.le16()) : field.le32();
    if (!size) return std::nullopt;
    if (*size == 0) break;
    // The header occupies [type_at, type_at + size): type, data, next size.
    const std::size_t type_at = at + width;
    if (*size < 1 + width || *size > header.size() - type_at) return std::nullopt;
    if (!name && *header.at(type_at).u8() == k_name_extension) {
      name = name_from(*header.at(type_at + 1).bytes(*size - 1 - width));
    }
    at = type_at + *size - width;
  }
  return name ? std::move(*name) : std::string();
}

// Levels 2 and 3: the whole header is read (its size is capped) and its
// extended headers walked.
std::optional<HeaderBody> read_long_header(ArchiveBytes& bytes, std::uint64_t start,
                                           const ByteCursor& prefix, unsigned level) {
  const std::size_t first = level == 2 ? k_level2_first_extension : k_level3_first_extension;
  const std::size_t width = level == 2 ? 2 : 4;
  std::uint64_t size;
  unsigned char os_id = 0;
  if (!bytes.read_at(start + k_os_id_offset, &os_id, 1)) return std::nullopt;
  if (level == 2) {
    size = *prefix.at(k_level2_size_offset).le16();
    if (os_id == k_short_level2_os_id) size += k_short_level2_correction;
  } else {
    unsigned char field[4];
    if (!bytes.read_at(start + k_level3_size_offset, field, sizeof field)) return std::nullopt;
    size = *ByteCursor(field).le32();
  }
  if (size < first + width || size > k_max_lzh_header_size) return std::nullopt;
  if (start + size > bytes.size()) return std::nullopt;
  std::vector<unsigned char> header(static_cast<std::size_t>(size));
  if (!bytes.read_at(start, header.data(), header.size())) return std::nullopt;
  auto name = find_name_extension(ByteCursor(header), first, width);
  if (!name) return std::nullopt;
  return HeaderBody{size, std::move(*name), os_id, {}};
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
      const ByteCursor prefix(fixed);
      const unsigned level = *prefix.at(k_level_offset).u8();
      const std::string_view method(reinterpret_cast<const char*>(fixed) + k_method_offset,
                                    k_method_size);
      if (level <= 1) {
        body = read_short_header(m_bytes, start, prefix, level, method);
      } else if (level <= 3) {
        body = read_long_header(m_bytes, start, prefix, level);
      }
      if (body) {
        const std::uint32_t packed = *prefix.at(k_packed_size_offset).le32();
        m_offset = start + body->size + packed;
        if (method == k_directory_method) continue;
        member.name = std::move(body->name);
        member.header_offset = start;
        member.level = level;
        member.method = method;
        member.packed_size = packed;
        member.original_size = *prefix.at(k_original_size_offset).le32();
        member.os_id = body->os_id;
        member.header_size = body->size;
        member.comment = std::move(body->comment);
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
