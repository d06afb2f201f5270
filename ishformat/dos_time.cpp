#include "ishformat/dos_time.h"

#include "platform/dos_time.h"
#include "platform/local_time.h"

namespace ish {

HeaderStamp stamp_for(std::time_t mtime) {
  const std::optional<platform::LocalTime> local = platform::local_time(mtime);
  if (!local) return {};
  const auto packed = platform::pack_dos_time(local->fields);
  if (!packed) return {};
  return {static_cast<unsigned char>(k_flag_time | k_flag_zone), *packed, -local->seconds_east};
}

std::optional<std::time_t> header_time(const FileHeader& header) {
  if (!(header.flag & k_flag_time) || header.date == 0) return std::nullopt;
  auto t = platform::unpack_dos_time(header.date);
  if (!t) return std::nullopt;
  if (header.flag & k_flag_zone) {
    t->tm_isdst = 0;
    const std::optional<std::time_t> as_utc = platform::utc_moment(*t);
    if (!as_utc) return std::nullopt;
    return *as_utc + header.tz;
  }
  const std::time_t local = mktime(&*t);
  if (local == static_cast<std::time_t>(-1)) return std::nullopt;
  return local;
}

}  // namespace ish
