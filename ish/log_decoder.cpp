#include "ish/log_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <thread>

#include "ish/codec/crc16.h"
#include "ish/log_lines.h"
#include "ish/piece_decoder.h"

namespace ish {

namespace {

// Data lines never start with "!" or "#", so such a line is a header or
// nothing.
bool starts_header(std::string_view line) { return line[0] == '!' || line[0] == '#'; }

// A data or check line decoded in `mode` whose check word holds.
bool decode_record(Mode mode, std::string_view line, unsigned char* record) {
  return decode_line(mode, line, record) &&
         crc16_record_intact(std::span<const unsigned char>(record, mode_info(mode).record));
}

// The reading of a log line by line: the current piece, the pieces done.
class LogReader {
 public:
  explicit LogReader(std::size_t text_size) : m_text_size(text_size) {}

  // A line that starts with "!" or "#", ending at text offset `end`.
  void header_line(std::string_view line, std::size_t end) {
    auto header = parse_header_line(line);
    if (!header) return;
    if (m_current && m_current->header().same_record(*header)) return;  // a copy
    if (m_current) m_pieces.push_back(m_current->finish());
    m_current = std::make_unique<PieceDecoder>(*header, m_text_size - end);
  }

  bool reading_piece() const { return m_current != nullptr; }
  Mode mode() const { return m_current->mode(); }

  void record(const unsigned char* record) {
    if (m_current->take(record)) {
      m_pieces.push_back(m_current->finish());
      m_current.reset();
    }
  }

  // Every line of text[begin, end).
  void read(std::span<const unsigned char> text, std::size_t begin, std::size_t end) {
    LogLines lines(text, begin, end);
    std::string_view line;
    unsigned char buffer[k_longest_record];
    while (lines.next(line)) {
      if (starts_header(line)) {
        header_line(line, lines.position());
      } else if (m_current && decode_record(mode(), line, buffer)) {
        record(buffer);
      }
    }
  }

  std::vector<DecodedPiece> finish() {
    if (m_current) m_pieces.push_back(m_current->finish());
    m_current.reset();
    return std::move(m_pieces);
  }

 private:
  std::size_t m_text_size;
  std::vector<DecodedPiece> m_pieces;
  std::unique_ptr<PieceDecoder> m_current;
};

// What the parallel scan keeps of a line: a header candidate as its
// cleaned text, a line that decoded in the assumed mode as its record.
struct ScannedLine {
  bool header;
  unsigned char length;
  std::size_t end;  // text offset after the line
  unsigned char bytes[LogLines::k_kept_bytes];
};

// Fills `out` (whose room is kept from window to window).
void scan(std::span<const unsigned char> text, std::size_t begin, std::size_t end, Mode mode,
          std::vector<ScannedLine>& out) {
  out.clear();
  LogLines lines(text, begin, end);
  std::string_view line;
  ScannedLine entry;
  while (lines.next(line)) {
    entry.end = lines.position();
    if (starts_header(line)) {
      entry.header = true;
      entry.length = static_cast<unsigned char>(line.size());
      std::memcpy(entry.bytes, line.data(), line.size());
      out.push_back(entry);
    } else if (decode_record(mode, line, entry.bytes)) {
      entry.header = false;
      out.push_back(entry);
    }
  }
}

constexpr std::size_t k_chunk = 1 << 20;  // text bytes a thread scans at a time
constexpr unsigned k_most_threads = 8;

// The start of the line after text offset `at` (at most the text's end).
std::size_t next_line_start(std::span<const unsigned char> text, std::size_t at) {
  if (at >= text.size()) return text.size();
  const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
  return lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - text.data()) + 1
            : text.size();
}

// Scans windows of chunks in parallel, each in the mode of the piece being
// read when the window starts (or of the last piece). Headers are rare: when
// one in a window changes the mode, the rest of that window is read again
// line by line in the new one, so the result is that of a plain reading.
void read_in_parallel(LogReader& reader, std::span<const unsigned char> text, unsigned threads) {
  std::size_t at = 0;
  Mode assumed = Mode::jis7;
  std::vector<std::size_t> bounds;
  std::vector<std::vector<ScannedLine>> results(threads);
  while (at < text.size()) {
    bounds.assign(1, at);
    for (unsigned t = 0; t < threads && bounds.back() < text.size(); ++t) {
      bounds.push_back(next_line_start(text, bounds.back() + k_chunk));
    }
    const std::size_t chunks = bounds.size() - 1;
    std::vector<char> failed(chunks, 0);
    std::vector<std::thread> workers;
    workers.reserve(chunks);
    for (std::size_t c = 0; c < chunks; ++c) {
      workers.emplace_back([&, c] {
        try {
          scan(text, bounds[c], bounds[c + 1], assumed, results[c]);
        } catch (const std::bad_alloc&) {
          failed[c] = 1;
        }
      });
    }
    for (auto& worker : workers) worker.join();
    if (std::find(failed.begin(), failed.end(), 1) != failed.end()) throw std::bad_alloc();

    const std::size_t window_end = bounds.back();
    std::optional<std::size_t> reread_from;
    for (std::size_t c = 0; c < chunks && !reread_from; ++c) {
      for (const ScannedLine& entry : results[c]) {
        if (entry.header) {
          reader.header_line(
              std::string_view(reinterpret_cast<const char*>(entry.bytes), entry.length),
              entry.end);
          if (reader.reading_piece() && reader.mode() != assumed) {
            reread_from = entry.end;
            break;
          }
        } else if (reader.reading_piece()) {
          reader.record(entry.bytes);
        }
      }
    }
    if (reread_from) reader.read(text, *reread_from, window_end);
    if (reader.reading_piece()) assumed = reader.mode();
    at = window_end;
  }
}

}  // namespace

std::vector<DecodedPiece> decode_log(std::span<const unsigned char> text, unsigned threads) {
  LogReader reader(text.size());
  if (threads > 1 && text.size() > 2 * k_chunk) {
    read_in_parallel(reader, text, threads);
  } else {
    reader.read(text, 0, text.size());
  }
  return reader.finish();
}

std::vector<DecodedPiece> decode_log(std::span<const unsigned char> text) {
  return decode_log(text, std::clamp(std::thread::hardware_concurrency(), 1u, k_most_threads));
}

}  // namespace ish
