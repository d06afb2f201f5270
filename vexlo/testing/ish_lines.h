#pragma once
// Builds ISH header lines for tests: a 63-byte header record with the given
// fields and a correct check word, written as its 78-character line. The
// "kind" is the volume number: 0 for a single-volume file.

#include <algorithm>
#include <string>
#include <string_view>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis7.h"

namespace vexlo::testing {

inline ish::Jis7Record ish_header_record(std::string_view base, std::string_view extension,
                                         unsigned char kind = 0, unsigned char variation = 0) {
  ish::Jis7Record record{};
  record[1] = kind;
  record[2] = 52;  // size
  record[6] = 63;  // record length of jis7 data lines
  record[8] = 62;
  record[10] = 16;
  record[11] = 13;  // mode jis7
  record[25] = 1;
  record[40] = variation;  // makes otherwise equal headers differ
  // A volume of a multi-volume file comes with its volume size (bytes
  // 40-43), here at least 256, more than the whole file.
  if (kind != 0) record[41] = 1;
  std::fill(record.begin() + 12, record.begin() + 23, ' ');
  std::copy_n(base.begin(), std::min<std::size_t>(base.size(), 8), record.begin() + 12);
  std::copy_n(extension.begin(), std::min<std::size_t>(extension.size(), 3), record.begin() + 20);
  return record;
}

// Stores the check word over bytes 0-60 in bytes 61-62 (big-endian).
inline void seal_ish_record(ish::Jis7Record& record) {
  const std::uint16_t crc = ish::crc16_stored(std::span<const unsigned char>(record.data(), 61));
  record[61] = static_cast<unsigned char>(crc >> 8);
  record[62] = static_cast<unsigned char>(crc & 0xFF);
}

inline std::string ish_line(ish::Jis7Record record, bool seal = true) {
  if (seal) seal_ish_record(record);
  const auto chars = ish::encode_jis7(record);
  return std::string(chars.begin(), chars.end());
}

inline std::string ish_header_line(std::string_view base, std::string_view extension,
                                   unsigned char variation = 0) {
  return ish_line(ish_header_record(base, extension, 0, variation));
}

}  // namespace vexlo::testing
