#pragma once
// The header's time stamp: an MS-DOS packed local date and time (bits 0-4
// seconds/2, 5-10 minute, 11-15 hour, 16-20 day, 21-24 month, 25-31 year
// since 1980) and a signed offset in seconds west of UTC.

#include <cstdint>
#include <ctime>
#include <optional>

#include "ishformat/file_header.h"

namespace ish {

struct HeaderStamp {
  unsigned char flag = 0;  // k_flag_time | k_flag_zone when the stamp holds
  std::uint32_t date = 0;
  std::int32_t tz = 0;
};

// The packed form of a broken-down local time; none before 1980 or after
// 2107, which the field cannot hold.
std::optional<std::uint32_t> pack_dos_time(const std::tm& local);
// The broken-down time of a packed value; none when a field is out of range.
std::optional<std::tm> unpack_dos_time(std::uint32_t packed);

// The stamp for a file modified at `mtime`, in the host's local time zone
// (daylight time included); an unstorable time gives an empty stamp.
HeaderStamp stamp_for(std::time_t mtime);

// The moment a header's stamp stands for: local time, moved to UTC by the
// zone field when the flags say it holds one. None without a valid stamp.
std::optional<std::time_t> header_time(const FileHeader& header);

}  // namespace ish
