#pragma once
// Where a member's packed data lies and what its header says the data
// decompresses to, read from the header that vexlo's member walk found.
// The walk gives the header's offset and size; the rest is read here.

#include <cstdint>
#include <optional>

#include "lzh/lzh_members.h"

namespace lha {

struct MemberData {
  std::uint64_t offset = 0;  // the first packed byte
  std::uint64_t size = 0;    // packed bytes (level 1: without its extended headers)
  std::uint64_t length = 0;  // decompressed bytes
  std::uint16_t crc = 0;     // CRC-16 of the decompressed bytes
  unsigned char os_id = 0;   // the writer's OS id (0 when the header has none)
  std::uint32_t mtime = 0;   // seconds since 1970, 0 when there is none
};

// None when the header's fields do not fit (a level-1 extended header
// runs past the packed size, or the header cannot be read again).
std::optional<MemberData> read_member_data(lzh::ArchiveBytes& bytes, const lzh::LzhMember& member);

// A DOS date and time (date in the high 16 bits), as local time, in seconds
// since 1970; 0 when it names no valid time.
std::uint32_t dos_time_to_unix(std::uint32_t dos_time);

}  // namespace lha
