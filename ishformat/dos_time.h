#pragma once
// The header's time stamp: an MS-DOS packed local date and time (see
// platform/dos_time.h) and a signed offset in seconds west of UTC.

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

// The stamp for a file modified at `mtime`, in the host's local time zone
// (daylight time included); an unstorable time gives an empty stamp.
HeaderStamp stamp_for(std::time_t mtime);

// The moment a header's stamp stands for: local time, moved to UTC by the
// zone field when the flags say it holds one. None without a valid stamp.
std::optional<std::time_t> header_time(const FileHeader& header);

}  // namespace ish
