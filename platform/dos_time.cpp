#include "platform/dos_time.h"

namespace platform {

namespace {

constexpr int k_first_year = 1980;
constexpr int k_last_year = 1980 + 127;

}  // namespace

std::optional<std::uint32_t> pack_dos_time(const std::tm& t) {
  const int year = t.tm_year + 1900;
  if (year < k_first_year || year > k_last_year) return std::nullopt;
  const auto field = [](int v, int shift) { return static_cast<std::uint32_t>(v) << shift; };
  return field(t.tm_sec / 2, 0) | field(t.tm_min, 5) | field(t.tm_hour, 11) | field(t.tm_mday, 16) |
         field(t.tm_mon + 1, 21) | field(year - k_first_year, 25);
}

std::optional<std::tm> unpack_dos_time(std::uint32_t packed) {
  std::tm t{};
  t.tm_sec = static_cast<int>(packed & 0x1F) * 2;
  t.tm_min = static_cast<int>((packed >> 5) & 0x3F);
  t.tm_hour = static_cast<int>((packed >> 11) & 0x1F);
  t.tm_mday = static_cast<int>((packed >> 16) & 0x1F);
  t.tm_mon = static_cast<int>((packed >> 21) & 0x0F) - 1;
  t.tm_year = static_cast<int>(packed >> 25) + k_first_year - 1900;
  if (t.tm_sec > 59 || t.tm_min > 59 || t.tm_hour > 23 || t.tm_mday < 1 || t.tm_mon < 0 ||
      t.tm_mon > 11) {
    return std::nullopt;
  }
  t.tm_isdst = -1;
  return t;
}

}  // namespace platform
