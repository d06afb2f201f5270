#include <time.h>

#include "platform/local_time.h"

namespace platform {

std::optional<LocalTime> local_time(std::time_t moment) {
  LocalTime local;
  if (localtime_s(&local.fields, &moment) != 0) return std::nullopt;
  // The zone's offset is how far the local fields, read as UTC, lie from
  // the moment itself.
  std::tm fields = local.fields;
  const std::time_t as_utc = _mkgmtime(&fields);
  if (as_utc == static_cast<std::time_t>(-1)) return std::nullopt;
  local.seconds_east = static_cast<std::int32_t>(as_utc - moment);
  return local;
}

std::optional<std::time_t> utc_moment(std::tm utc) {
  const std::time_t moment = _mkgmtime(&utc);
  if (moment == static_cast<std::time_t>(-1)) return std::nullopt;
  return moment;
}

}  // namespace platform
