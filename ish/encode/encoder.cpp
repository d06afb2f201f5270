#include "ish/encode/encoder.h"

#include <algorithm>

#include "ish/encode/encoded_blocks.h"
#include "ish/encode/text_writer.h"
#include "ishformat/codec/crc16.h"
#include "ishformat/codec/crc32.h"
#include "ishformat/codec/jis7.h"

namespace ish {

namespace {

constexpr int k_header_copies = 3;

std::string_view os_name(unsigned char os) {
  switch (os) {
    case 0x00:
      return "MS-DOS or Human68K";
    case 0x10:
      return "CP/M or MSX-DOS";
    case 0x20:
      return "OS-9";
    case 0x21:
      return "OS-9Ext";
    case 0x30:
      return "UNIX";
    case 0x40:
    case 0x41:
      return "Mac";
    case 0xFF:
      return "ALL-OS";
    default:
      return "OTHER";
  }
}

std::uint64_t data_lines(const ModeInfo& info, std::uint64_t size) {
  return (size + 2 + info.payload() - 1) / info.payload();
}

std::string title_line(const EncodeSettings& s, std::uint64_t announced) {
  std::string line = "<<< " + s.display_name + " for " + std::string(os_name(s.os)) + " ( use " +
                     std::string(mode_info(s.mode).title) + " ish ) [ " +
                     std::to_string(announced) + " lines ]";
  if (!s.version_text.empty()) line += " " + s.version_text;
  return line + " >>>";
}

FileHeader header_for(const EncodeSettings& s, std::uint32_t size) {
  FileHeader h;
  h.size = size;
  h.mode = s.mode;
  h.base = s.short_name.base;
  h.extension = s.short_name.extension;
  h.os = s.os;
  h.ext_type = 1;
  h.flag = s.stamp.flag;
  h.date = s.stamp.date;
  h.tz = s.stamp.tz;
  return h;
}

void write_header_lines(TextWriter& writer, const FileHeader& header) {
  const auto chars = encode_jis7(build_header_record(header));
  const std::string_view line(chars.data(), chars.size());
  for (int i = 0; i < k_header_copies; ++i) writer.line(line);
}

}  // namespace

std::uint64_t announced_lines(Mode mode, std::uint64_t size, bool part_line) {
  const ModeInfo& info = mode_info(mode);
  const std::uint64_t lines = data_lines(info, size);
  const std::uint64_t blocks = (lines + info.payload() - 1) / info.payload();
  const std::uint64_t t = lines + 2 * blocks + 4 + (part_line ? 1 : 0);
  return t + t / 49 + 1;
}

std::uint64_t written_lines(Mode mode, std::uint64_t size, bool part_line) {
  const ModeInfo& info = mode_info(mode);
  const std::uint64_t lines = data_lines(info, size);
  const std::uint64_t blocks = (lines + info.payload() - 1) / info.payload();
  const std::uint64_t t = lines + 2 * blocks + 4 + (part_line ? 1 : 0);
  return lines_after_content(t) + 1;  // and the closing progress line
}

void encode_file(std::span<const unsigned char> data, const EncodeSettings& settings, ByteSink& out,
                 const std::function<void(std::size_t)>& done_with) {
  const std::uint64_t announced = announced_lines(settings.mode, data.size(), false);
  TextWriter writer(settings.display_name, announced);
  writer.reserve();
  writer.line(title_line(settings, announced));
  write_header_lines(writer, header_for(settings, static_cast<std::uint32_t>(data.size())));
  write_blocks(writer, out, settings.mode, data, done_with);
  writer.finish();
  writer.hand_to(out);
}

std::uint32_t volumes_for(std::uint64_t file_size, std::uint32_t volume_size) {
  const std::uint64_t m = (file_size + volume_size - 1) / volume_size;
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(m, 1));
}

void encode_volume(std::span<const unsigned char> data, std::uint32_t volume_size,
                   std::uint32_t volume, const EncodeSettings& settings, ByteSink& out) {
  const std::uint32_t count = volumes_for(data.size(), volume_size);
  const std::uint64_t start =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(volume_size) * (volume - 1), data.size());
  const auto piece = data.subspan(
      static_cast<std::size_t>(start),
      static_cast<std::size_t>(std::min<std::uint64_t>(volume_size, data.size() - start)));
  const std::uint64_t last_size =
      data.size() - static_cast<std::uint64_t>(volume_size) * (count - 1);
  const std::uint64_t set_lines = (count - 1) * announced_lines(settings.mode, volume_size, true) +
                                  announced_lines(settings.mode, last_size, true);
  const std::uint64_t own_lines = announced_lines(settings.mode, piece.size(), true);

  FileHeader header = header_for(settings, static_cast<std::uint32_t>(data.size()));
  header.volume = volume;
  header.flag = static_cast<unsigned char>(header.flag | k_flag_whole_crc16 | k_flag_whole_crc32 |
                                           k_flag_volume_crc16);
  header.whole_crc16 = crc16_stored(data);
  header.whole_crc32 = crc32_of(data);
  header.volume_size = volume_size;
  header.volume_crc16 = crc16_stored(piece);

  TextWriter writer(settings.display_name, own_lines);
  writer.reserve();
  writer.line(title_line(settings, set_lines));
  writer.line("<<< Part " + std::to_string(volume) + "/" + std::to_string(count) + " [ " +
              std::to_string(own_lines) + " lines ] >>>");
  write_header_lines(writer, header);
  write_blocks(writer, out, settings.mode, piece);
  writer.finish();
  writer.hand_to(out);
}

std::optional<std::uint32_t> volume_size_for(Mode mode, std::uint64_t file_size,
                                             std::uint64_t max_lines) {
  if (written_lines(mode, 1, true) > max_lines) return std::nullopt;
  std::uint64_t low = 1;  // fits
  std::uint64_t high = std::max<std::uint64_t>(file_size, 1);
  if (written_lines(mode, high, true) <= max_lines) return static_cast<std::uint32_t>(high);
  while (high - low > 1) {  // low fits, high does not
    const std::uint64_t mid = low + (high - low) / 2;
    (written_lines(mode, mid, true) <= max_lines ? low : high) = mid;
  }
  return static_cast<std::uint32_t>(low);
}

}  // namespace ish
