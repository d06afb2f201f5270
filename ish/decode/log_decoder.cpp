#include "ish/decode/log_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "ish/codec/crc16.h"
#include "ish/decode/log_lines.h"
#include "ish/decode/piece_decoder.h"
#include "ish/thread_count.h"
#include "ish/worker_pool.h"

namespace ish {

namespace {

// Data lines never start with "!" or "#", so such a line is a header or
// nothing.
bool starts_header(std::string_view line) { return line[0] == '!' || line[0] == '#'; }

// A data or check line decoded in `mode` whose check word holds, and the
// CRC-16 of its payload from a register of 0 (see PieceDecoder::take),
// had from the same pass over the record.
bool decode_record(Mode mode, std::string_view line, unsigned char* record,
                   std::uint16_t& payload_crc) {
  if (!decode_line(mode, line, record)) return false;
  const std::size_t length = mode_info(mode).record;
  const auto reg = crc16_update(k_crc16_init, std::span<const unsigned char>(record, length - 2));
  if ((reg ^ 0xFFFF) != (record[length - 2] << 8 | record[length - 1])) return false;
  payload_crc = payload_crc_of(mode, record, reg);
  return true;
}

// The reading of a log line by line: the current piece, the pieces done.
class LogReader {
 public:
  // With a target, the pieces' bytes beyond its budget go to its files.
  LogReader(std::size_t text_size, DecodeTarget* target)
      : m_text_size(text_size), m_target(target) {}

  // A line that starts with "!" or "#", ending at text offset `end`.
  void header_line(std::string_view line, std::size_t end) {
    auto header = parse_header_line(line);
    if (!header) return;
    if (m_current && m_current->header().same_record(*header)) return;  // a copy
    if (m_current) done();
    m_current = std::make_unique<PieceDecoder>(*header, m_text_size - end,
                                               m_target ? m_target->memory_budget : SIZE_MAX);
    m_may_spill = m_target != nullptr;
  }

  bool reading_piece() const { return m_current != nullptr; }
  Mode mode() const { return m_current->mode(); }

  void record(const unsigned char* record, std::uint16_t payload_crc) {
    if (m_current->take(record, payload_crc)) {
      done();
      return;
    }
    if (m_may_spill && m_held + m_current->held() > m_target->memory_budget) {
      m_may_spill = false;
      if (auto file = m_target->spill_file()) m_current->spill_to(std::move(file));
    }
  }

  // Every line of text[begin, end).
  void read(std::span<const unsigned char> text, std::size_t begin, std::size_t end) {
    LogLines lines(text, begin, end);
    std::string_view line;
    unsigned char buffer[k_longest_record];
    std::uint16_t payload_crc = 0;
    while (lines.next(line)) {
      if (starts_header(line)) {
        header_line(line, lines.position());
      } else if (m_current && decode_record(mode(), line, buffer, payload_crc)) {
        record(buffer, payload_crc);
      }
    }
  }

  std::vector<DecodedPiece> finish() {
    if (m_current) done();
    return std::move(m_pieces);
  }

 private:
  void done() {
    m_pieces.push_back(m_current->finish());
    m_current.reset();
    m_held += m_pieces.back().data.size();
  }

  std::size_t m_text_size;
  DecodeTarget* m_target;
  bool m_may_spill = false;  // the current piece has not asked for a file yet
  std::size_t m_held = 0;    // bytes of the pieces done that are held in memory
  std::vector<DecodedPiece> m_pieces;
  std::unique_ptr<PieceDecoder> m_current;
};

// What the parallel scan keeps of a line: a header candidate as its
// cleaned text, a line that decoded in the assumed mode as its record.
struct ScannedLine {
  ScannedLine() {}  // left unset: the slots are filled as lines are scanned
  bool header;
  unsigned char length;
  std::uint16_t payload_crc;
  std::size_t end;  // text offset after the line
  unsigned char bytes[LogLines::k_kept_bytes];
};

// The slots a scan fills were read by the reading thread on another
// processor a window earlier. A store that has to wait for such a cache
// line holds up every store after it, the decoders' own included, so the
// lines of a slot some lines ahead are asked for, for writing, in time.
constexpr std::size_t k_slots_ahead = 8;

inline void prefetch_for_writing(const void* p) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // Every x86-64 processor takes the instruction (older ones as a no-op);
  // the compilers emit it for the builtin only when told the processor has it.
  asm volatile("prefetchw %0" ::"m"(*static_cast<const char*>(p)));
#elif defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p, 1);
#else
  (void)p;
#endif
}

void prefetch_slot(const ScannedLine& slot, bool for_writing) {
  const char* bytes = reinterpret_cast<const char*>(&slot);
  for (std::size_t at = 0; at < sizeof slot; at += 64) {
    if (for_writing) {
      prefetch_for_writing(bytes + at);
    } else {
#if defined(__GNUC__) || defined(__clang__)
      __builtin_prefetch(bytes + at);
#endif
    }
  }
}

// Fills `out` (whose room is kept from window to window).
void scan(std::span<const unsigned char> text, std::size_t begin, std::size_t end, Mode mode,
          std::vector<ScannedLine>& out) {
  // Every line is decoded straight into the next slot, which is kept only
  // when the line is: no copy of the entry per line.
  out.resize(out.capacity() == 0 ? 256 : out.capacity());
  std::size_t kept = 0;
  LogLines lines(text, begin, end);
  std::string_view line;
  while (lines.next(line)) {
    if (kept == out.size()) out.resize(2 * out.size());
    if (kept + k_slots_ahead < out.size()) prefetch_slot(out[kept + k_slots_ahead], true);
    ScannedLine& entry = out[kept];
    entry.end = lines.position();
    if (starts_header(line)) {
      entry.header = true;
      entry.length = static_cast<unsigned char>(line.size());
      std::memcpy(entry.bytes, line.data(), line.size());
      ++kept;
    } else if (decode_record(mode, line, entry.bytes, entry.payload_crc)) {
      entry.header = false;
      ++kept;
    }
  }
  out.resize(kept);
}

// Text bytes a thread scans at a time: small enough that a window of them
// stays in the caches between its scanning and its reading, and that the
// text held in memory at a time stays small.
constexpr std::size_t k_chunk = 128 << 10;
// Room for the lines of a chunk of ISH text (about 78 bytes a line).
constexpr std::size_t k_chunk_lines = k_chunk / 64;
// Text read at a time without threads, between telling the target.
constexpr std::size_t k_slice = 4 << 20;

// The start of the line after text offset `at` (at most the text's end).
std::size_t next_line_start(std::span<const unsigned char> text, std::size_t at) {
  if (at >= text.size()) return text.size();
  const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
  return lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - text.data()) + 1
            : text.size();
}

// One window of chunks, scanned side by side in one assumed mode.
struct Window {
  std::vector<std::size_t> bounds;  // chunk c is text[bounds[c], bounds[c + 1])
  Mode mode = Mode::jis7;
  std::vector<std::vector<ScannedLine>> results;  // their room is kept from window to window
  std::vector<char> failed;

  std::size_t chunks() const { return bounds.size() - 1; }
  std::size_t end() const { return bounds.back(); }
};

// Cuts the window that starts at `at` into chunks and has the pool scan
// them in `mode`.
void start_scan(WorkerPool& pool, std::span<const unsigned char> text, std::size_t at, Mode mode,
                Window& window) {
  window.mode = mode;
  window.bounds.assign(1, at);
  for (unsigned t = 0; t < pool.size() && window.bounds.back() < text.size(); ++t) {
    window.bounds.push_back(next_line_start(text, window.bounds.back() + k_chunk));
  }
  window.results.resize(window.chunks());
  // The room for a chunk's lines is taken here, once: a worker that took
  // it itself would start a memory pool of its own, and giving such room
  // back stops every thread of ours while the processors drop their
  // address translations. Only a chunk of unusually short lines grows it.
  for (auto& lines : window.results) lines.reserve(k_chunk_lines);
  window.failed.assign(window.chunks(), 0);
  pool.start(window.chunks(), [text, &window](std::size_t c) {
    try {
      // Filled as a local: the vectors of neighbouring chunks share cache
      // lines, and each line kept moves a vector's end.
      std::vector<ScannedLine> lines = std::move(window.results[c]);
      scan(text, window.bounds[c], window.bounds[c + 1], window.mode, lines);
      window.results[c] = std::move(lines);
    } catch (const std::bad_alloc&) {
      window.failed[c] = 1;
    }
  });
}

void finish_scan(WorkerPool& pool, const Window& window) {
  pool.wait();
  if (std::find(window.failed.begin(), window.failed.end(), 1) != window.failed.end())
    throw std::bad_alloc();
}

// Hands the scanned lines of `window` to the reader. Headers are rare: when
// one changes the mode, the rest of the window is read again line by line
// in the new one, so the result is that of a plain reading.
void consume(LogReader& reader, std::span<const unsigned char> text, const Window& window) {
  for (std::size_t c = 0; c < window.chunks(); ++c) {
    const std::vector<ScannedLine>& lines = window.results[c];
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Written on another processor: asked for ahead, as in scan().
      if (i + k_slots_ahead < lines.size()) prefetch_slot(lines[i + k_slots_ahead], false);
      const ScannedLine& entry = lines[i];
      if (entry.header) {
        reader.header_line(
            std::string_view(reinterpret_cast<const char*>(entry.bytes), entry.length), entry.end);
        if (reader.reading_piece() && reader.mode() != window.mode) {
          reader.read(text, entry.end, window.end());
          return;
        }
      } else if (reader.reading_piece()) {
        reader.record(entry.bytes, entry.payload_crc);
      }
    }
  }
}

// Scans windows of chunks on the pool, each in the mode of the piece being
// read when the window before it was scanned, while this thread hands the
// window before to the reader. A window scanned in a mode that the one
// before it changed is scanned again.
void read_in_parallel(LogReader& reader, std::span<const unsigned char> text, WorkerPool& pool,
                      DecodeTarget* target) {
  Window windows[2];
  Window* current = &windows[0];
  Window* next = &windows[1];
  // Up to the first piece this thread reads on its own (mostly looking for
  // headers): the first window is then scanned in that piece's mode.
  std::size_t at = 0;
  while (at < text.size() && !reader.reading_piece()) {
    const std::size_t end = next_line_start(text, at + k_chunk);
    reader.read(text, at, end);
    if (target) target->text_done(end);
    at = end;
  }
  if (at >= text.size()) return;
  Mode assumed = reader.mode();
  start_scan(pool, text, at, assumed, *current);
  finish_scan(pool, *current);
  for (;;) {
    const bool more = current->end() < text.size();
    if (more) start_scan(pool, text, current->end(), assumed, *next);
    consume(reader, text, *current);
    if (target) target->text_done(current->end());
    if (reader.reading_piece()) assumed = reader.mode();
    if (!more) return;
    finish_scan(pool, *next);
    if (next->mode != assumed) {
      start_scan(pool, text, next->bounds.front(), assumed, *next);
      finish_scan(pool, *next);
    }
    std::swap(current, next);
  }
}

std::vector<DecodedPiece> read_log(std::span<const unsigned char> text, unsigned threads,
                                   DecodeTarget* target) {
  LogReader reader(text.size(), target);
  if (threads > 1 && text.size() > 2 * k_chunk) {
    // This thread reads what the workers scan: one thread fewer of them.
    WorkerPool pool(threads - 1);
    read_in_parallel(reader, text, pool, target);
  } else {
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = next_line_start(text, at + k_slice);
      reader.read(text, at, end);
      if (target) target->text_done(end);
      at = end;
    }
  }
  return reader.finish();
}

}  // namespace

std::vector<DecodedPiece> decode_log(std::span<const unsigned char> text, unsigned threads) {
  return read_log(text, threads, nullptr);
}

std::vector<DecodedPiece> decode_log(std::span<const unsigned char> text, unsigned threads,
                                     DecodeTarget& target) {
  return read_log(text, threads, &target);
}

std::vector<DecodedPiece> decode_log(std::span<const unsigned char> text) {
  return decode_log(text, thread_count());
}

}  // namespace ish
