#include "ish/encoder.h"

#include <algorithm>
#include <cstring>

#include "ish/block_checks.h"
#include "ish/byte_order.h"
#include "ish/codec/crc16.h"
#include "ish/codec/crc32.h"

namespace ish {

namespace {

constexpr std::uint64_t k_progress_interval = 50;
constexpr std::size_t k_flush_size = 1 << 20;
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

// Numbers the lines it writes and puts in the progress lines.
class TextWriter {
 public:
  TextWriter(ByteSink& out, std::string_view name, std::uint64_t announced) : m_out(out), m_name(name), m_announced(announced) {
    m_buffer.reserve(k_flush_size + 4096);
  }

  void line(std::string_view text) {
    before_line();
    m_buffer.append(text);
    m_buffer.push_back('\n');
    ++m_line;
  }

  void record_line(Mode mode, const unsigned char* record) {
    before_line();
    const std::size_t at = m_buffer.size();
    m_buffer.resize(at + k_longest_line);
    const std::size_t length = encode_line(mode, record, m_buffer.data() + at);
    m_buffer.resize(at + length);
    m_buffer.push_back('\n');
    ++m_line;
    if (m_buffer.size() >= k_flush_size) flush();
  }

  // The closing progress line (the last line is never one already: they
  // are written just before the line that would take their place).
  void finish() {
    progress();
    flush();
  }

 private:
  void before_line() {
    if ((m_line + 1) % k_progress_interval == 0) progress();
  }
  void progress() {
    ++m_line;
    m_buffer += "--- ";
    m_buffer += m_name;
    m_buffer += " (" + std::to_string(m_line) + "/" + std::to_string(m_announced) + ") ---\n";
  }
  void flush() {
    m_out.write(m_buffer);
    m_buffer.clear();
  }

  ByteSink& m_out;
  std::string_view m_name;
  std::uint64_t m_announced;
  std::uint64_t m_line = 0;
  std::string m_buffer;
};

// The data stream of a piece: its bytes, their stored CRC-16 (big-endian),
// then zeros.
class DataStream {
 public:
  explicit DataStream(std::span<const unsigned char> bytes) : m_bytes(bytes) {
    const std::uint16_t crc = crc16_stored(bytes);
    m_crc[0] = static_cast<unsigned char>(crc >> 8);
    m_crc[1] = static_cast<unsigned char>(crc);
  }

  void copy(std::uint64_t offset, unsigned char* out, std::size_t n) const {
    if (offset + n <= m_bytes.size()) {
      std::memcpy(out, m_bytes.data() + offset, n);
      return;
    }
    for (std::size_t i = 0; i < n; ++i, ++offset) {
      if (offset < m_bytes.size()) {
        out[i] = m_bytes[static_cast<std::size_t>(offset)];
      } else if (offset < m_bytes.size() + 2) {
        out[i] = m_crc[offset - m_bytes.size()];
      } else {
        out[i] = 0;
      }
    }
  }

 private:
  std::span<const unsigned char> m_bytes;
  unsigned char m_crc[2];
};

void seal(unsigned char* record, std::size_t length) {
  const std::uint16_t crc = crc16_stored(std::span<const unsigned char>(record, length - 2));
  record[length - 2] = static_cast<unsigned char>(crc >> 8);
  record[length - 1] = static_cast<unsigned char>(crc);
}

std::uint64_t data_lines(const ModeInfo& info, std::uint64_t size) {
  return (size + 2 + info.payload() - 1) / info.payload();
}

void write_blocks(TextWriter& writer, Mode mode, std::span<const unsigned char> bytes) {
  const ModeInfo& info = mode_info(mode);
  const std::size_t length = info.record;
  const std::size_t rows = info.rows();
  const std::size_t payload = info.payload();
  const DataStream stream(bytes);
  const std::uint64_t total = data_lines(info, bytes.size());
  unsigned char record[k_longest_record];
  std::uint64_t offset = 0;
  BlockSums sums(length);
  unsigned char diagonal[k_longest_record];
  for (std::uint64_t done = 0; done < total;) {
    const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(payload, total - done));
    sums.reset();
    for (std::size_t n = 1; n <= expected; ++n) {
      record[0] = static_cast<unsigned char>(n);
      stream.copy(offset, record + 1, payload);
      offset += payload;
      seal(record, length);
      writer.record_line(mode, record);
      sums.add_row(n, record);
    }
    sums.finish(expected, record, diagonal);
    seal(record, length);
    writer.record_line(mode, record);
    record[0] = static_cast<unsigned char>(length);
    std::memcpy(record + 1, diagonal, rows - 1);
    seal(record, length);
    writer.record_line(mode, record);
    done += expected;
  }
}

std::string title_line(const EncodeSettings& s, std::uint64_t announced) {
  std::string line = "<<< " + s.display_name + " for " + std::string(os_name(s.os)) + " ( use " +
                     std::string(mode_info(s.mode).title) + " ish ) [ " + std::to_string(announced) + " lines ]";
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
  // A progress line before every 50th line, and one at the end.
  return t + (t - 1) / (k_progress_interval - 1) + 1;
}

void encode_file(std::span<const unsigned char> data, const EncodeSettings& settings, ByteSink& out) {
  const std::uint64_t announced = announced_lines(settings.mode, data.size(), false);
  TextWriter writer(out, settings.display_name, announced);
  writer.line(title_line(settings, announced));
  write_header_lines(writer, header_for(settings, static_cast<std::uint32_t>(data.size())));
  write_blocks(writer, settings.mode, data);
  writer.finish();
}

std::uint32_t volumes_for(std::uint64_t file_size, std::uint32_t volume_size) {
  const std::uint64_t m = (file_size + volume_size - 1) / volume_size;
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(m, 1));
}

void encode_volume(std::span<const unsigned char> data, std::uint32_t volume_size, std::uint32_t volume,
                   const EncodeSettings& settings, ByteSink& out) {
  const std::uint32_t count = volumes_for(data.size(), volume_size);
  const std::uint64_t start = static_cast<std::uint64_t>(volume_size) * (volume - 1);
  const auto piece = data.subspan(static_cast<std::size_t>(std::min<std::uint64_t>(start, data.size())),
                                  static_cast<std::size_t>(std::min<std::uint64_t>(volume_size, data.size() - std::min<std::uint64_t>(start, data.size()))));
  const std::uint64_t last_size = data.size() - static_cast<std::uint64_t>(volume_size) * (count - 1);
  const std::uint64_t set_lines = (count - 1) * announced_lines(settings.mode, volume_size, true) +
                                  announced_lines(settings.mode, last_size, true);
  const std::uint64_t own_lines = announced_lines(settings.mode, piece.size(), true);

  FileHeader header = header_for(settings, static_cast<std::uint32_t>(data.size()));
  header.volume = volume;
  header.flag = static_cast<unsigned char>(header.flag | k_flag_whole_crc16 | k_flag_whole_crc32 | k_flag_volume_crc16);
  header.whole_crc16 = crc16_stored(data);
  header.whole_crc32 = crc32_of(data);
  header.volume_size = volume_size;
  header.volume_crc16 = crc16_stored(piece);

  TextWriter writer(out, settings.display_name, own_lines);
  writer.line(title_line(settings, set_lines));
  writer.line("<<< Part " + std::to_string(volume) + "/" + std::to_string(count) + " [ " + std::to_string(own_lines) +
              " lines ] >>>");
  write_header_lines(writer, header);
  write_blocks(writer, settings.mode, piece);
  writer.finish();
}

std::optional<std::uint32_t> volume_size_for(Mode mode, std::uint64_t file_size, std::uint64_t max_lines) {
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
