#include "platform/local_time.h"

namespace platform {

std::optional<LocalTime> local_time(std::time_t moment) {
  LocalTime local;
  if (!localtime_r(&moment, &local.fields)) return std::nullopt;
  local.seconds_east = static_cast<std::int32_t>(local.fields.tm_gmtoff);
  return local;
}

std::optional<std::time_t> utc_moment(std::tm utc) {
  const std::time_t moment = timegm(&utc);
  if (moment == static_cast<std::time_t>(-1)) return std::nullopt;
  return moment;
}

}  // namespace platform
