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

// The rest of a line, after its start was read as it stands (and held
// `first`, of `length` characters, unless that is null): every kind of
// record the target looks for, each on its own, the kinds the quick tests
// rule out passed over.
void read_rest(const lines::LogText& text, const LogLines& log_lines, const lines::Match* first,
               std::size_t length, lines::RecordTarget& target) {
  lines::RestOfLine rest;
  rest.first = first;
  rest.first_length = length;
  rest.clean = log_lines.clean();
  rest.quick = true;
  const lines::LineSpan line = log_lines.span();
  if (lines::nothing_past_data(text, line, rest)) return;
  lines::read_rest(text, line, rest, target);
}

// The same for a record of `kind` at the start of the line.
void read_past_start(const lines::LogText& text, const LogLines& log_lines, lines::RecordKind kind,
                     std::size_t length, lines::RecordTarget& target) {
  lines::Match first;
  first.kind = kind;
  first.at = log_lines.first_character();
  first.after = log_lines.span().next;
  read_rest(text, log_lines, &first, length, target);
}

// What the reading of a line keeps of each record in it: a header as its
// cleaned text, a data line as its record (in the data mode the line was
// read in), how the line reader found either when its line did not decode
// as it stood, and the line it was read from.
struct ScannedLine {
  ScannedLine() {}  // left unset: the slots are filled as lines are scanned
  bool header;
  unsigned char length;
  Recovered how;
  std::uint16_t payload_crc;
  std::size_t end;        // text offset after the line (the later one of a join)
  std::size_t line_next;  // text offset after the line it was read from
  unsigned char bytes[LogLines::k_kept_bytes];
};

// Where the records of a line go. A line is read in one data mode, the one
// of the piece being read at its start (none: headers only), whatever the
// records it holds do to the pieces: so a line reads the same whether it is
// read in order or scanned ahead on another thread.
class LineEntries : public RecordChecks {
 public:
  // The slot of the next record, and its keeping.
  virtual ScannedLine& next() = 0;
  virtual void keep() = 0;
  // Whether the reading stops at the start of the next line (read in order
  // only, where the pieces can change between lines).
  virtual bool stop_here() { return false; }
  // The data mode the line that ends at `line_next` is read in.
  virtual std::optional<Mode> mode_for_line() const = 0;

  void start_line(std::size_t line_next) {
    m_line_mode = mode_for_line();
    m_line_next = line_next;
  }
  std::optional<Mode> data_mode() const override { return m_line_mode; }
  std::size_t line_next() const { return m_line_next; }

  // A record the line reader found.
  void take(const lines::Match& match, const unsigned char* store) override {
    ScannedLine& entry = next();
    entry.end = match.after;
    entry.line_next = m_line_next;
    entry.how = {match.found, match.recoding};
    entry.header = match.kind != lines::RecordKind::data;
    if (entry.header) {
      const std::string_view text = header_text(store);
      entry.length = static_cast<unsigned char>(text.size());
      std::memcpy(entry.bytes, text.data(), text.size());
    } else {
      entry.payload_crc = payload_crc(store);
      std::memcpy(entry.bytes, store + k_record_at, mode_info(*m_line_mode).record);
    }
    keep();
  }

 private:
  std::optional<Mode> m_line_mode;
  std::size_t m_line_next = 0;
};

// Reads the lines of text[begin, end) into `out`, each in the data mode
// `out` gives at its start; returns where it stopped (a line start, or
// `end`). (Made for each kind of entries, whose calls per line are then
// direct.)
template <typename Entries>
std::size_t scan(const lines::LogText& text, std::size_t begin, std::size_t end, Entries& out) {
  const std::span<const unsigned char> bytes(
      reinterpret_cast<const unsigned char*>(text.bytes.data()), text.bytes.size());
  LogLines lines(bytes, begin, end, text.cr_only);
  std::string_view line;
  for (;;) {
    if (out.stop_here()) return lines.position();
    if (!lines.next(line)) return lines.position();
    out.start_line(lines.position());
    // A line with terminal controls among its first characters is read as
    // the screen showed it first.
    if (!lines.clean() && lines::screen_first(text, lines.span())) {
      lines::RestOfLine rest;
      rest.screen_first = true;
      rest.quick = true;
      lines::read_rest(text, lines.span(), rest, out);
      continue;
    }
    const std::optional<Mode> mode = out.data_mode();
    ScannedLine& entry = out.next();
    entry.end = lines.position();
    entry.line_next = lines.position();
    entry.how = {};
    if (starts_header(line)) {
      if (parse_header_line(line)) {
        entry.header = true;
        entry.length = static_cast<unsigned char>(line.size());
        std::memcpy(entry.bytes, line.data(), line.size());
        out.keep();
        read_past_start(text, lines, header_kind(line), header_length(line), out);
        continue;
      }
    } else if (mode && decode_record(*mode, line, entry.bytes, entry.payload_crc)) {
      entry.header = false;
      out.keep();
      read_past_start(text, lines, lines::RecordKind::data, mode_info(*mode).line, out);
      continue;
    }
    read_rest(text, lines, nullptr, 0, out);
  }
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
  // The data mode a line is read in: the current piece's, none between
  // pieces.
  std::optional<Mode> line_mode() const {
    if (!m_current) return std::nullopt;
    return m_current->mode();
  }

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

  // One record of a line read in data mode `mode`.
  void take(const ScannedLine& entry, std::optional<Mode> mode) {
    if (entry.header) {
      header_line(std::string_view(reinterpret_cast<const char*>(entry.bytes), entry.length),
                  entry.end);
    } else if (m_current && mode == m_current->mode()) {
      // (A header earlier on the same line may have changed the mode.)
      record(entry.bytes, entry.payload_crc, entry.how);
    }
  }

  // Every line of text[begin, end).
  void read(std::size_t begin, std::size_t end) { read_until(begin, end, false, std::nullopt); }

  // The lines of text[begin, end), up to the first line start at which the
  // data mode a line is read in is `mode`; returns that line start (or
  // `end`).
  std::size_t read_until_mode(std::size_t begin, std::size_t end, std::optional<Mode> mode) {
    return read_until(begin, end, true, mode);
  }

  std::vector<DecodedPiece> finish() {
    if (m_current) done(m_text.bytes.size());
    return std::move(m_pieces);
  }

 private:
  // The records of each line go to the pieces as they are found.
  class InOrder final : public LineEntries {
   public:
    InOrder(LogReader& reader, bool stop, std::optional<Mode> stop_mode)
        : m_reader(reader), m_stop(stop), m_stop_mode(stop_mode) {}
    ScannedLine& next() override { return m_entry; }
    void keep() override { m_reader.take(m_entry, data_mode()); }
    bool stop_here() override { return m_stop && m_reader.line_mode() == m_stop_mode; }
    std::optional<Mode> mode_for_line() const override { return m_reader.line_mode(); }

   private:
    LogReader& m_reader;
    bool m_stop;
    std::optional<Mode> m_stop_mode;
    ScannedLine m_entry;
  };

  std::size_t read_until(std::size_t begin, std::size_t end, bool stop,
                         std::optional<Mode> stop_mode) {
    InOrder in_order(*this, stop, stop_mode);
    return scan(m_text, begin, end, in_order);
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

// The slots of one scan ahead, filled in order, every line read in the
// mode the window assumes.
class ScanSlots final : public LineEntries {
 public:
  ScanSlots(Mode mode, std::vector<ScannedLine>& out) : m_mode(mode), m_out(out) {
    // Every line is decoded straight into the next slot, which is kept only
    // when the line is: no copy of the entry per line.
    m_out.resize(m_out.capacity() == 0 ? 256 : m_out.capacity());
  }

  ScannedLine& next() override {
    if (m_kept == m_out.size()) m_out.resize(2 * m_out.size());
    if (m_kept + k_slots_ahead < m_out.size()) prefetch_slot(m_out[m_kept + k_slots_ahead], true);
    return m_out[m_kept];
  }
  void keep() override { ++m_kept; }
  std::optional<Mode> mode_for_line() const override { return m_mode; }
  void done() { m_out.resize(m_kept); }

 private:
  Mode m_mode;
  std::vector<ScannedLine>& m_out;
  std::size_t m_kept = 0;
};

// Fills `out` (whose room is kept from window to window).
void scan_ahead(const lines::LogText& text, std::size_t begin, std::size_t end, Mode mode,
                std::vector<ScannedLine>& out) {
  ScanSlots slots(mode, out);
  scan(text, begin, end, slots);
  slots.done();
}

// Text bytes a thread scans at a time: small enough that a window of them
// stays in the caches between its scanning and its reading, and that the
// text held in memory at a time stays small.
constexpr std::size_t k_chunk = 128 << 10;
// Text read at a time without threads, between telling the target.
constexpr std::size_t k_slice = 4 << 20;

// The start of the line after the line feed at or after text offset `at`
// (at most the text's end): a line start for the reading in order and for
// every scan ahead alike.
std::size_t next_line_start(const lines::LogText& text, std::size_t at) {
  return lines::line_feed_after(text, at);
}

// One window of chunks, scanned side by side in one assumed mode.
struct Window {
  std::size_t chunk = k_chunk;      // text bytes per chunk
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
    window.bounds.push_back(next_line_start(text, window.bounds.back() + window.chunk));
  }
  window.results.resize(window.chunks());
  // The room for a chunk's lines is taken here, once: a worker that took
  // it itself would start a memory pool of its own, and giving such room
  // back stops every thread of ours while the processors drop their
  // address translations. Only a chunk of unusually short lines grows it.
  for (auto& lines : window.results) lines.reserve(window.chunk / 64);
  window.failed.assign(window.chunks(), 0);
  pool.start(window.chunks(), [&text, &window](std::size_t c) {
    try {
      // Filled as a local: the vectors of neighbouring chunks share cache
      // lines, and each line kept moves a vector's end.
      std::vector<ScannedLine> lines = std::move(window.results[c]);
      scan_ahead(text, window.bounds[c], window.bounds[c + 1], window.mode, lines);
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

// Hands the scanned lines of `window` to the reader. The window was read
// in one data mode; where the reader reads a line in another (a header
// changed the mode, or a file ended), it reads on in order until a line
// would be read in the window's mode again, and takes the scanned lines
// from there: so the result is that of a reading in order.
void consume(LogReader& reader, const Window& window) {
  // Scanned lines that end at or before this were read in order already.
  std::size_t resume = 0;
  if (reader.line_mode() != window.mode) {
    resume = reader.read_until_mode(window.bounds.front(), window.end(), window.mode);
    if (resume >= window.end()) return;
  }
  for (std::size_t c = 0; c < window.chunks(); ++c) {
    const std::vector<ScannedLine>& lines = window.results[c];
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Written on another processor: asked for ahead, as in scan_ahead().
      if (i + k_slots_ahead < lines.size()) prefetch_slot(lines[i + k_slots_ahead], false);
      const ScannedLine& entry = lines[i];
      if (entry.line_next <= resume) continue;
      reader.take(entry, window.mode);
      const bool line_ends = i + 1 == lines.size() || lines[i + 1].line_next != entry.line_next;
      if (line_ends && reader.line_mode() != window.mode) {
        resume = reader.read_until_mode(entry.line_next, window.end(), window.mode);
        if (resume >= window.end()) return;
      }
    }
  }
}

// Scans windows of chunks on the pool, each in the mode of the piece being
// read when the window before it was scanned, while this thread hands the
// window before to the reader. A window scanned in a mode that the one
// before it changed is scanned again.
void read_in_parallel(LogReader& reader, WorkerPool& pool, DecodeTarget* target,
                      std::size_t chunk) {
  const lines::LogText& text = reader.text();
  const std::size_t size = text.bytes.size();
  Window windows[2];
  windows[0].chunk = chunk;
  windows[1].chunk = chunk;
  Window* current = &windows[0];
  Window* next = &windows[1];
  // Up to the first piece this thread reads on its own (mostly looking for
  // headers): the first window is then scanned in that piece's mode.
  std::size_t at = 0;
  while (at < size && !reader.reading_piece()) {
    const std::size_t end = next_line_start(text, at + chunk);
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
                                   DecodeTarget* target, std::size_t chunk = k_chunk) {
  const std::string_view chars(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  LogReader reader({chars, lines::is_cr_only(chars)}, target);
  if (threads > 1 && bytes.size() > 2 * chunk) {
    // This thread reads what the workers scan: one thread fewer of them.
    WorkerPool pool(threads - 1);
    read_in_parallel(reader, pool, target, chunk);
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

std::vector<DecodedPiece> decode_log_in_chunks(std::span<const unsigned char> text,
                                               unsigned threads, std::size_t chunk_bytes) {
  return read_log(text, threads, nullptr, std::max<std::size_t>(chunk_bytes, 1));
}

std::vector<DecodedPiece> decode_log(std::span<const unsigned char> text) {
  return decode_log(text, thread_count());
}

}  // namespace ish
