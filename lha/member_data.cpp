#include "lha/member_data.h"

#include <ctime>
#include <span>
#include <vector>

#include "binary/byte_cursor.h"
#include "lzh/lzh_header_layout.h"
#include "platform/dos_time.h"

namespace lha {
namespace {

using binary::ByteCursor;
using namespace lzh::header;

// Level 1: the extended headers that follow the base header, each its type,
// its data and the size of the next. Adds their total size to `ext_size`
// and takes a Unix time stamp from them; false when one runs past `limit`.
bool walk_level1_extensions(lzh::ArchiveBytes& bytes, std::uint64_t at, std::uint16_t size,
                            std::uint64_t limit, std::uint64_t& ext_size, MemberData& data) {
  std::vector<unsigned char> ext;
  while (size != 0) {
    if (size < 3 || at + size > limit) return false;
    ext.resize(size);
    if (!bytes.read_at(at, ext.data(), ext.size())) return false;
    ByteCursor header(ext);
    // Its type, its data, the size of the next one.
    if (header.u8() == k_unix_time_extension && size >= 1 + 4 + 2) data.mtime = *header.le32();
    ext_size += size;
    at += size;
    size = *header.at(size - 2).le16();
  }
  return true;
}

}  // namespace

std::uint32_t dos_time_to_unix(std::uint32_t dos_time) {
  const std::optional<std::tm> fields = platform::unpack_dos_time(dos_time);
  if (!fields) return 0;
  // The members of an archive mostly share their hours: the library call
  // (which looks at the time zone file each time) is made once per hour.
  static std::uint32_t last_hour = 0;
  static std::time_t last_hour_start = -1;
  const std::uint32_t hour = dos_time >> 11;
  const auto in_hour = static_cast<std::uint32_t>(fields->tm_min * 60 + fields->tm_sec);
  if (last_hour_start >= 0 && hour == last_hour) {
    return static_cast<std::uint32_t>(last_hour_start + in_hour);
  }
  std::tm start = *fields;
  start.tm_min = 0;
  start.tm_sec = 0;
  const std::time_t t = std::mktime(&start);
  if (t < 0) return 0;
  last_hour = hour;
  last_hour_start = t;
  return static_cast<std::uint32_t>(t + in_hour);
}

std::optional<MemberData> read_member_data(lzh::ArchiveBytes& bytes, const lzh::LzhMember& member) {
  MemberData data;
  data.length = member.original_size;
  const std::uint64_t start = member.header_offset;
  data.offset = start + member.header_size;
  data.size = member.packed_size;
  if (member.level <= 1) {
    if (member.header_size < k_short_header_min) return std::nullopt;
    unsigned char header[2 + 255];
    if (member.header_size > sizeof header ||
        !bytes.read_at(start, header, static_cast<std::size_t>(member.header_size))) {
      return std::nullopt;
    }
    const ByteCursor fields(std::span<const unsigned char>(header, member.header_size));
    // After the name: its CRC-16, then (level 1, or a level-0 header with
    // an extended area) the OS id.
    ByteCursor after_name = fields.at(k_name_offset + header[k_name_length_offset]);
    const std::optional<std::uint16_t> crc = after_name.le16();
    if (!crc) return std::nullopt;
    data.crc = *crc;
    data.mtime = dos_time_to_unix(*fields.at(k_time_offset).le32());
    const std::optional<std::uint8_t> os_id = after_name.u8();
    if (member.level == 0) {
      // A PMarc member has its comment there, not an OS id.
      if (os_id && !is_pmarc_method(member.method)) data.os_id = *os_id;
      return data;
    }
    const std::optional<std::uint16_t> first = fields.at(member.header_size - 2).le16();
    if (!os_id || !first) return std::nullopt;
    data.os_id = *os_id;
    std::uint64_t ext_size = 0;
    if (!walk_level1_extensions(bytes, data.offset, *first, data.offset + member.packed_size,
                                ext_size, data)) {
      return std::nullopt;
    }
    data.offset += ext_size;
    data.size -= ext_size;
    return data;
  }
  unsigned char header[k_long_header_min];
  if (!bytes.read_at(start, header, sizeof header)) return std::nullopt;
  const ByteCursor fields(header);
  data.crc = *fields.at(k_long_crc_offset).le16();
  data.os_id = *fields.at(k_os_id_offset).u8();
  data.mtime = *fields.at(k_time_offset).le32();
  return data;
}

}  // namespace lha
