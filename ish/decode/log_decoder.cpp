#include "ish/decode/log_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "ish/decode/piece_decoder.h"
#include "ish/thread_count.h"
#include "ish/worker_pool.h"
#include "ishformat/codec/crc16.h"
#include "ishformat/lines/line_recovery.h"
#include "ishformat/lines/log_lines.h"
#include "ishformat/lines/text_look.h"

namespace ish {

namespace {

using lines::LogLines;

// Data lines never start with "!" or "#", so such a line is a header or
// nothing.
bool starts_header(std::string_view line) { return line[0] == '!' || line[0] == '#'; }

// The kind and characters of the header line that `line` starts with.
lines::RecordKind header_kind(std::string_view line) {
  return line[0] == '#' ? lines::RecordKind::jis8_header : lines::RecordKind::jis7_header;
}
std::size_t header_length(std::string_view line) {
  return line[0] == '#' ? lines::k_jis8_header_line : lines::k_jis7_header_line;
}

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

// How the line reader found a record that did not decode as its line stood.
struct Recovered {
  lines::Found found = lines::Found::plain;
  lines::Recoding recoding = lines::Recoding::none;
};

// What the line reader checks its finds with, in the mode of the data lines
// looked for (none: headers only). A header is kept as its text (length
// first), a data record as its mode, the CRC of its payload and its bytes.
class RecordChecks : public lines::RecordTarget {
 public:
  static constexpr std::size_t k_crc_at = 1;
  static constexpr std::size_t k_record_at = 3;

  bool wants_jis8_headers() const override { return true; }
  bool check(lines::RecordKind kind, std::string_view text, unsigned char* store) override {
    if (kind != lines::RecordKind::data) {
      if (!parse_header_line(text)) return false;
      store[0] = static_cast<unsigned char>(text.size());
      std::memcpy(store + 1, text.data(), text.size());
      return true;
    }
    const Mode mode = *data_mode();
    std::uint16_t payload_crc;
    if (!decode_record(mode, text, store + k_record_at, payload_crc)) return false;
    store[0] = static_cast<unsigned char>(mode);
    std::memcpy(store + k_crc_at, &payload_crc, sizeof payload_crc);
    return true;
  }

  static std::string_view header_text(const unsigned char* store) {
    return {reinterpret_cast<const char*>(store + 1), store[0]};
  }
  static std::uint16_t payload_crc(const unsigned char* store) {
    std::uint16_t crc;
    std::memcpy(&crc, store + k_crc_at, sizeof crc);
    return crc;
  }
};

// After a line whose start decoded as it stands: the rest of it, where it
// may hold more (a long line, or one with carriage returns inside).
void read_past_start(const lines::LogText& text, const LogLines& log_lines, lines::RecordKind kind,
                     std::size_t length, lines::RecordTarget& target) {
  const lines::LineSpan line = log_lines.span();
  if (log_lines.clean() && line.end - line.begin < length + lines::k_jis7_header_line) return;
  lines::Match first;
  first.kind = kind;
  first.at = log_lines.first_character();
  first.after = line.next;
  lines::search_past_start(text, line, first, length, target);
}

// The reading of a log line by line: the current piece, the pieces done.
class LogReader {
 public:
  // With a target, the pieces' bytes beyond its budget go to its files.
  LogReader(lines::LogText text, DecodeTarget* target) : m_text(text), m_target(target) {}

  const lines::LogText& text() const { return m_text; }

  // A header line (its first characters), ending at text offset `end`.
  void header_line(std::string_view line, std::size_t end) {
    if (auto header = parse_header_line(line)) this->header(*header, end);
  }

  void header(const HeaderLine& header, std::size_t end) {
    // The same record again: one of the copies an encoder writes before
    // the data lines, or, once data lines came, the file posted again (a
    // copy of its own, mended with the first later).
    if (m_current && m_current->header().same_record(header) && !m_current->started()) return;
    if (m_current) done(end);
    m_current = std::make_unique<PieceDecoder>(header, m_text.bytes.size() - end,
                                               m_target ? m_target->memory_budget : SIZE_MAX);
    m_piece_begin = end;
    m_may_spill = m_target != nullptr;
  }

  bool reading_piece() const { return m_current != nullptr; }
  Mode mode() const { return m_current->mode(); }

  void record(const unsigned char* record, std::uint16_t payload_crc, Recovered how = {}) {
    if (how.found != lines::Found::plain) m_current->note_recovered(how.recoding);
    // What was found inside a line or by joining lines is the reader's
    // guess, taken only where it fits the block.
    const bool guessed = how.found == lines::Found::inside || how.found == lines::Found::joined;
    if (guessed ? m_current->take_found(record, payload_crc)
                : m_current->take(record, payload_crc)) {
      // Its last line came: where it ends is not known here, so its text
      // is taken to go on (a failed block is told of by a look at it).
      done(m_text.bytes.size());
      return;
    }
    if (m_may_spill && m_held + m_current->held() > m_target->memory_budget) {
      m_may_spill = false;
      m_target->before_spill(m_pieces);
      if (auto file = m_target->spill_file()) m_current->spill_to(std::move(file));
    }
  }

  // Every line of text[begin, end).
  void read(std::size_t begin, std::size_t end) {
    LogLines lines(bytes(), begin, end, m_text.cr_only);
    Finds finds(*this);
    std::string_view line;
    unsigned char buffer[k_longest_record];
    std::uint16_t payload_crc = 0;
    while (lines.next(line)) {
      if (!lines.clean() && lines::screen_first(m_text, lines.span())) {
        lines::recover_line(m_text, lines.span(), finds, false);
        continue;
      }
      if (starts_header(line)) {
        if (auto header = parse_header_line(line)) {
          this->header(*header, lines.position());
          read_past_start(m_text, lines, header_kind(line), header_length(line), finds);
          continue;
        }
      } else if (m_current && decode_record(mode(), line, buffer, payload_crc)) {
        const std::size_t length = mode_info(mode()).line;
        record(buffer, payload_crc);
        read_past_start(m_text, lines, lines::RecordKind::data, length, finds);
        continue;
      }
      lines::recover_line(m_text, lines.span(), finds);
    }
  }

  std::vector<DecodedPiece> finish() {
    if (m_current) done(m_text.bytes.size());
    return std::move(m_pieces);
  }

 private:
  // What the line reader finds in a line read here goes straight to the
  // pieces.
  class Finds final : public RecordChecks {
   public:
    explicit Finds(LogReader& reader) : m_reader(reader) {}
    std::optional<Mode> data_mode() const override {
      if (!m_reader.reading_piece()) return std::nullopt;
      return m_reader.mode();
    }
    void take(const lines::Match& match, const unsigned char* store) override {
      if (match.kind != lines::RecordKind::data) {
        m_reader.header_line(header_text(store), match.after);
      } else if (m_reader.reading_piece() && static_cast<Mode>(store[0]) == m_reader.mode()) {
        // (A header earlier on the same line may have changed the mode.)
        m_reader.record(store + k_record_at, payload_crc(store), {match.found, match.recoding});
      }
    }

   private:
    LogReader& m_reader;
  };

  std::span<const unsigned char> bytes() const {
    return {reinterpret_cast<const unsigned char*>(m_text.bytes.data()), m_text.bytes.size()};
  }

  // The current piece is done; its text ends at `end` (and is not looked
  // at again, when it came out whole).
  void done(std::size_t end) {
    const Mode mode = m_current->mode();
    m_pieces.push_back(m_current->finish());
    DecodedPiece& piece = m_pieces.back();
    if (piece.status != PieceStatus::ok) {
      // Why, where the text tells: read again from the piece's start (a log
      // mapped from a file reads the same once its pages were given back).
      const std::size_t size = std::min(end - m_piece_begin, k_trouble_look);
      piece.trouble = lines::trouble_of(m_text.bytes.substr(m_piece_begin, size), mode);
    }
    m_current.reset();
    m_held += m_pieces.back().data.size();
  }

  lines::LogText m_text;
  // Text of a piece that did not come out whole looked at for why.
  static constexpr std::size_t k_trouble_look = 4 << 20;

  DecodeTarget* m_target;
  std::size_t m_piece_begin = 0;  // text offset after the current piece's header line
  bool m_may_spill = false;       // the current piece has not asked for a file yet
  std::size_t m_held = 0;         // bytes of the pieces done that are held in memory
  std::vector<DecodedPiece> m_pieces;
  std::unique_ptr<PieceDecoder> m_current;
};

// What the parallel scan keeps of a line: a header as its cleaned text, a
// line that decoded in the assumed mode as its record, and how the line
// reader found either when its line did not decode as it stood.
struct ScannedLine {
  ScannedLine() {}  // left unset: the slots are filled as lines are scanned
  bool header;
  unsigned char length;
  Recovered how;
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

// The slots of one scan, filled in order.
class ScanSlots final : public RecordChecks {
 public:
  ScanSlots(Mode mode, std::vector<ScannedLine>& out) : m_mode(mode), m_out(out) {
    // Every line is decoded straight into the next slot, which is kept only
    // when the line is: no copy of the entry per line.
    m_out.resize(m_out.capacity() == 0 ? 256 : m_out.capacity());
  }

  // The next slot to fill.
  ScannedLine& next() {
    if (m_kept == m_out.size()) m_out.resize(2 * m_out.size());
    if (m_kept + k_slots_ahead < m_out.size()) prefetch_slot(m_out[m_kept + k_slots_ahead], true);
    return m_out[m_kept];
  }
  void keep() { ++m_kept; }
  void done() { m_out.resize(m_kept); }

  std::optional<Mode> data_mode() const override { return m_mode; }
  // A record the line reader found.
  void take(const lines::Match& match, const unsigned char* store) override {
    ScannedLine& entry = next();
    entry.end = match.after;
    entry.how = {match.found, match.recoding};
    entry.header = match.kind != lines::RecordKind::data;
    if (entry.header) {
      const std::string_view text = header_text(store);
      entry.length = static_cast<unsigned char>(text.size());
      std::memcpy(entry.bytes, text.data(), text.size());
    } else {
      entry.payload_crc = payload_crc(store);
      std::memcpy(entry.bytes, store + k_record_at, mode_info(m_mode).record);
    }
    keep();
  }

 private:
  Mode m_mode;
  std::vector<ScannedLine>& m_out;
  std::size_t m_kept = 0;
};

// Fills `out` (whose room is kept from window to window).
void scan(const lines::LogText& text, std::size_t begin, std::size_t end, Mode mode,
          std::vector<ScannedLine>& out) {
  ScanSlots slots(mode, out);
  const std::span<const unsigned char> bytes(
      reinterpret_cast<const unsigned char*>(text.bytes.data()), text.bytes.size());
  LogLines lines(bytes, begin, end, text.cr_only);
  std::string_view line;
  while (lines.next(line)) {
    // A line with terminal controls among its first characters is read as
    // the screen showed it first.
    if (!lines.clean() && lines::screen_first(text, lines.span())) {
      lines::recover_line(text, lines.span(), slots, false);
      continue;
    }
    ScannedLine& entry = slots.next();
    entry.end = lines.position();
    entry.how = {};
    if (starts_header(line)) {
      if (parse_header_line(line)) {
        entry.header = true;
        entry.length = static_cast<unsigned char>(line.size());
        std::memcpy(entry.bytes, line.data(), line.size());
        slots.keep();
        read_past_start(text, lines, header_kind(line), header_length(line), slots);
        continue;
      }
    } else if (decode_record(mode, line, entry.bytes, entry.payload_crc)) {
      entry.header = false;
      slots.keep();
      if (!lines.clean())
        read_past_start(text, lines, lines::RecordKind::data, mode_info(mode).line, slots);
      continue;
    }
    lines::recover_line(text, lines.span(), slots);
  }
  slots.done();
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
std::size_t next_line_start(const lines::LogText& text, std::size_t at) {
  if (at >= text.bytes.size()) return text.bytes.size();
  return lines::line_at(text, at).next;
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
void start_scan(WorkerPool& pool, const lines::LogText& text, std::size_t at, Mode mode,
                Window& window) {
  window.mode = mode;
  window.bounds.assign(1, at);
  for (unsigned t = 0; t < pool.size() && window.bounds.back() < text.bytes.size(); ++t) {
    window.bounds.push_back(next_line_start(text, window.bounds.back() + k_chunk));
  }
  window.results.resize(window.chunks());
  // The room for a chunk's lines is taken here, once: a worker that took
  // it itself would start a memory pool of its own, and giving such room
  // back stops every thread of ours while the processors drop their
  // address translations. Only a chunk of unusually short lines grows it.
  for (auto& lines : window.results) lines.reserve(k_chunk_lines);
  window.failed.assign(window.chunks(), 0);
  pool.start(window.chunks(), [&text, &window](std::size_t c) {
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
void consume(LogReader& reader, const Window& window) {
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
          reader.read(entry.end, window.end());
          return;
        }
      } else if (reader.reading_piece()) {
        reader.record(entry.bytes, entry.payload_crc, entry.how);
      }
    }
  }
}

// Scans windows of chunks on the pool, each in the mode of the piece being
// read when the window before it was scanned, while this thread hands the
// window before to the reader. A window scanned in a mode that the one
// before it changed is scanned again.
void read_in_parallel(LogReader& reader, WorkerPool& pool, DecodeTarget* target) {
  const lines::LogText& text = reader.text();
  const std::size_t size = text.bytes.size();
  Window windows[2];
  Window* current = &windows[0];
  Window* next = &windows[1];
  // Up to the first piece this thread reads on its own (mostly looking for
  // headers): the first window is then scanned in that piece's mode.
  std::size_t at = 0;
  while (at < size && !reader.reading_piece()) {
    const std::size_t end = next_line_start(text, at + k_chunk);
    reader.read(at, end);
    if (target) target->text_done(end);
    at = end;
  }
  if (at >= size) return;
  Mode assumed = reader.mode();
  start_scan(pool, text, at, assumed, *current);
  finish_scan(pool, *current);
  for (;;) {
    const bool more = current->end() < size;
    if (more) start_scan(pool, text, current->end(), assumed, *next);
    consume(reader, *current);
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

std::vector<DecodedPiece> read_log(std::span<const unsigned char> bytes, unsigned threads,
                                   DecodeTarget* target) {
  const std::string_view chars(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  LogReader reader({chars, lines::is_cr_only(chars)}, target);
  if (threads > 1 && bytes.size() > 2 * k_chunk) {
    // This thread reads what the workers scan: one thread fewer of them.
    WorkerPool pool(threads - 1);
    read_in_parallel(reader, pool, target);
  } else {
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t end = next_line_start(reader.text(), at + k_slice);
      reader.read(at, end);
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
