#include "ishformat/file_header.h"

#include <algorithm>
#include <span>

#include "binary/byte_cursor.h"
#include "ishformat/byte_order.h"
#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis8.h"

namespace ish {

namespace {

constexpr std::size_t k_check_word = 2;

std::int32_t signed24(std::uint32_t v) {
  v &= 0xFFFFFF;
  return static_cast<std::int32_t>(v >= 0x800000 ? static_cast<std::int64_t>(v) - 0x1000000 : v);
}

std::string cut_at_space(std::span<const unsigned char> field) {
  std::string text(field.begin(), field.end());
  return text.substr(0, text.find(' '));
}

}  // namespace

// Every field lies inside the shortest header record, which the parse
// checks for first.
static_assert(k_hdr_volume_crc16 + 2 <= k_jis7_record && k_hdr_tz + 4 <= k_jis7_record);

std::optional<FileHeader> parse_header_record(std::span<const unsigned char> record) {
  if (record.size() < k_jis7_record || record[0] != 0) return std::nullopt;
  const binary::ByteCursor fields(record);
  const auto mode = mode_from_code(record[k_hdr_mode]);
  if (!mode || *fields.at(k_hdr_record).le16() != mode_info(*mode).record) return std::nullopt;
  FileHeader h;
  h.volume = record[k_hdr_volume];
  h.size = *fields.at(k_hdr_size).le32();
  h.mode = *mode;
  std::copy_n(record.begin() + k_hdr_base, k_base_size, h.base.begin());
  std::copy_n(record.begin() + k_hdr_extension, k_extension_size, h.extension.begin());
  h.genre = record[k_hdr_genre];
  h.os = record[k_hdr_os];
  h.ext_type = record[k_hdr_ext_type];
  h.flag = record[k_hdr_flag];
  h.date = *fields.at(k_hdr_date).le32();
  h.tz = signed24(*fields.at(k_hdr_tz).le32());
  h.whole_crc16 = *fields.at(k_hdr_whole_crc16).be16();
  h.whole_crc32 = *fields.at(k_hdr_whole_crc32).le32();
  h.volume_size = *fields.at(k_hdr_volume_size).le32();
  h.volume_crc16 = *fields.at(k_hdr_volume_crc16).be16();
  if (h.volume != 0 && h.volume_size == 0) return std::nullopt;  // no way to place the volume
  return h;
}

std::optional<HeaderLine> parse_header_line(std::string_view line) {
  HeaderLine result;
  if (!line.empty() && line[0] == '!') {
    Jis7Record record;
    if (!decode_jis7(line, record)) return std::nullopt;
    std::copy(record.begin(), record.end(), result.record.begin());
    result.record_size = record.size();
  } else if (!line.empty() && line[0] == '#') {
    Jis8Record record;
    if (!decode_jis8(line, record)) return std::nullopt;
    std::copy(record.begin(), record.end(), result.record.begin());
    result.record_size = record.size();
  } else {
    return std::nullopt;
  }
  const std::span<const unsigned char> record(result.record.data(), result.record_size);
  if (!crc16_record_intact(record)) return std::nullopt;
  auto header = parse_header_record(record);
  if (!header) return std::nullopt;
  result.header = *header;
  return result;
}

Jis7Record build_header_record(const FileHeader& h) {
  Jis7Record record{};
  const std::span<unsigned char> r(record);
  const ModeInfo& info = mode_info(h.mode);
  r[k_hdr_volume] = static_cast<unsigned char>(h.volume);
  put_le32(r, k_hdr_size, h.size);
  put_le16(r, k_hdr_record, static_cast<std::uint16_t>(info.record));
  put_le16(r, k_hdr_block_lines, static_cast<std::uint16_t>(info.record - 1));
  r[k_hdr_unit] = info.unit;
  r[k_hdr_mode] = info.code;
  std::copy(h.base.begin(), h.base.end(), r.begin() + k_hdr_base);
  std::copy(h.extension.begin(), h.extension.end(), r.begin() + k_hdr_extension);
  r[k_hdr_genre] = h.genre;
  r[k_hdr_os] = h.os;
  r[k_hdr_ext_type] = h.ext_type;
  r[k_hdr_flag] = h.flag;
  put_le32(r, k_hdr_date, h.date);
  const auto tz = static_cast<std::uint32_t>(h.tz) & 0xFFFFFF;
  for (std::size_t i = 0; i < 3; ++i) r[k_hdr_tz + i] = static_cast<unsigned char>(tz >> (8 * i));
  if (h.volume != 0) {
    put_be16(r, k_hdr_whole_crc16, h.whole_crc16);
    put_le32(r, k_hdr_whole_crc32, h.whole_crc32);
    put_le32(r, k_hdr_volume_size, h.volume_size);
    put_be16(r, k_hdr_volume_crc16, h.volume_crc16);
  }
  const std::size_t body = record.size() - k_check_word;
  put_be16(r, body, crc16_stored(std::span<const unsigned char>(record.data(), body)));
  return record;
}

std::string header_file_name(const FileHeader& h) {
  std::string name = cut_at_space(h.base) + "." + cut_at_space(h.extension);
  return name.substr(0, name.find('\0'));
}

std::uint32_t volume_count(const FileHeader& h) {
  if (h.volume == 0 || h.volume_size == 0) return 1;
  const std::uint64_t m = (static_cast<std::uint64_t>(h.size) + h.volume_size - 1) / h.volume_size;
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(m, 1));
}

std::uint32_t carried_size(const FileHeader& h) {
  if (h.volume == 0) return h.size;
  const std::uint32_t m = volume_count(h);
  if (h.volume > m) return 0;
  if (h.volume < m) return h.volume_size;
  return static_cast<std::uint32_t>(h.size - static_cast<std::uint64_t>(h.volume_size) * (m - 1));
}

}  // namespace ish
