#pragma once
// Encoded lines for the line reader's tests: "!" header lines and data
// lines of any mode, built with the codecs, their check words right.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis7.h"
#include "ishformat/codec/jis8.h"
#include "ishformat/codec/line_codec.h"
#include "tests/support/random.h"

namespace ish::lines::testing {

// The "!" header line of a file `base`.`extension` (each space-padded) of
// `size` bytes whose data lines are in `mode`.
inline std::string header_line(std::string_view base, std::string_view extension, Mode mode,
                               std::uint32_t size) {
  const ModeInfo& info = mode_info(mode);
  Jis7Record record{};
  record[2] = static_cast<unsigned char>(size);
  record[3] = static_cast<unsigned char>(size >> 8);
  record[4] = static_cast<unsigned char>(size >> 16);
  record[5] = static_cast<unsigned char>(size >> 24);
  record[6] = static_cast<unsigned char>(info.record);
  record[8] = static_cast<unsigned char>(info.record - 1);
  record[10] = info.unit;
  record[11] = info.code;
  for (std::size_t i = 0; i < 8; ++i)
    record[12 + i] = i < base.size() ? static_cast<unsigned char>(base[i]) : ' ';
  for (std::size_t i = 0; i < 3; ++i)
    record[20 + i] = i < extension.size() ? static_cast<unsigned char>(extension[i]) : ' ';
  record[24] = 0x30;
  record[25] = 1;
  const std::uint16_t crc = crc16_stored(std::span<const unsigned char>(record.data(), 61));
  record[61] = static_cast<unsigned char>(crc >> 8);
  record[62] = static_cast<unsigned char>(crc);
  const auto line = encode_jis7(record);
  return std::string(line.data(), line.size());
}

// The "#" header line (jis8-coded, a 69-byte record) of the same fields as
// the "!" line `jis7_line`, as an encoder of the time wrote it for jis8
// files; empty when `jis7_line` does not decode.
inline std::string jis8_header_line(std::string_view jis7_line) {
  Jis7Record short_record;
  if (!decode_jis7(jis7_line, short_record)) return {};
  Jis8Record record{};
  std::copy(short_record.begin(), short_record.end() - 2, record.begin());
  const std::uint16_t crc =
      crc16_stored(std::span<const unsigned char>(record.data(), record.size() - 2));
  record[record.size() - 2] = static_cast<unsigned char>(crc >> 8);
  record[record.size() - 1] = static_cast<unsigned char>(crc);
  const auto line = encode_jis8(record);
  return std::string(line.data(), line.size());
}

// The record of a data line numbered `number` in `mode`, its payload made
// from `seed`, with its check word.
inline std::vector<unsigned char> data_record(Mode mode, unsigned number, std::uint32_t seed) {
  const std::size_t length = mode_info(mode).record;
  std::vector<unsigned char> record(length);
  record[0] = static_cast<unsigned char>(number);
  test_support::Random random(seed);
  for (std::size_t i = 1; i + 2 < length; ++i) record[i] = random.byte();
  const std::uint16_t crc = crc16_stored(std::span<const unsigned char>(record.data(), length - 2));
  record[length - 2] = static_cast<unsigned char>(crc >> 8);
  record[length - 1] = static_cast<unsigned char>(crc);
  return record;
}

// The encoded line of data_record(mode, number, seed).
inline std::string data_line(Mode mode, unsigned number, std::uint32_t seed) {
  const auto record = data_record(mode, number, seed);
  char line[k_longest_line];
  return std::string(line, encode_line(mode, record.data(), line));
}

}  // namespace ish::lines::testing
