#include "ish/encode/encoded_blocks.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "ish/thread_count.h"
#include "ish/worker_pool.h"
#include "ishformat/codec/block_checks.h"
#include "ishformat/codec/crc16.h"

namespace ish {

namespace {

// Blocks a thread writes at a time.
constexpr std::uint64_t k_run_blocks = 64;

// The data stream of a piece: its bytes, their stored CRC-16 (big-endian),
// then zeros. The CRC is worked out along the way (see write_blocks): only
// the last two blocks can hold its bytes.
class DataStream {
 public:
  explicit DataStream(std::span<const unsigned char> bytes) : m_bytes(bytes) {}

  void set_crc(std::uint16_t crc) {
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
  unsigned char m_crc[2] = {};
};

// The CRC of the bytes, taken in order as the blocks that carry them are
// written (while they are still in the caches); then they are done with.
class RunningCrc {
 public:
  RunningCrc(std::span<const unsigned char> bytes, std::size_t block_bytes,
             const std::function<void(std::size_t)>& done_with)
      : m_bytes(bytes), m_block_bytes(block_bytes), m_done_with(done_with) {}

  // Takes the bytes carried by the blocks before block `end`.
  void through_block(std::uint64_t end) {
    const auto upto =
        static_cast<std::size_t>(std::min<std::uint64_t>(end * m_block_bytes, m_bytes.size()));
    if (upto <= m_at) return;
    m_reg = crc16_update(m_reg, m_bytes.subspan(m_at, upto - m_at));
    m_at = upto;
    if (m_done_with) m_done_with(upto);
  }
  std::uint16_t stored() const { return static_cast<std::uint16_t>(m_reg ^ 0xFFFF); }

 private:
  std::span<const unsigned char> m_bytes;
  std::size_t m_block_bytes;
  const std::function<void(std::size_t)>& m_done_with;
  std::size_t m_at = 0;
  std::uint16_t m_reg = k_crc16_init;
};

void seal(unsigned char* record, std::size_t length) {
  const std::uint16_t crc = crc16_stored(std::span<const unsigned char>(record, length - 2));
  record[length - 2] = static_cast<unsigned char>(crc >> 8);
  record[length - 1] = static_cast<unsigned char>(crc);
}

struct Layout {
  Mode mode;
  std::size_t length;   // L
  std::size_t rows;     // M
  std::size_t payload;  // P
  std::uint64_t lines;  // data lines
  std::uint64_t blocks;
};

// Writes blocks [first, last); hands full buffers to `out` when there is one.
void write_run(TextWriter& writer, ByteSink* out, const Layout& layout, const DataStream& stream,
               std::uint64_t first, std::uint64_t last) {
  BlockSums sums(layout.length);
  unsigned char record[k_longest_record];
  unsigned char diagonal[k_longest_record];
  for (std::uint64_t block = first; block < last; ++block) {
    const std::uint64_t done = block * layout.payload;
    const auto expected =
        static_cast<std::size_t>(std::min<std::uint64_t>(layout.payload, layout.lines - done));
    std::uint64_t offset = done * layout.payload;
    sums.reset();
    for (std::size_t n = 1; n <= expected; ++n) {
      record[0] = static_cast<unsigned char>(n);
      stream.copy(offset, record + 1, layout.payload);
      offset += layout.payload;
      seal(record, layout.length);
      writer.record_line(layout.mode, record);
      sums.add_row(n, record);
    }
    sums.finish(expected, record, diagonal);
    seal(record, layout.length);
    writer.record_line(layout.mode, record);
    record[0] = static_cast<unsigned char>(layout.length);
    std::memcpy(record + 1, diagonal, layout.rows - 1);
    seal(record, layout.length);
    writer.record_line(layout.mode, record);
    if (out && writer.full()) writer.hand_to(*out);
  }
}

// Writes `runs` runs of k_run_blocks full blocks from block `first` on, one
// thread each, and hands them on in order. `pieces` keeps the threads'
// buffers from call to call.
void write_runs_in_parallel(TextWriter& writer, ByteSink& out, const Layout& layout,
                            const DataStream& stream, std::uint64_t first, unsigned runs,
                            WorkerPool& pool, std::vector<TextWriter>& pieces) {
  const std::uint64_t lines_per_run = k_run_blocks * (layout.payload + 2);
  while (pieces.size() < runs) pieces.push_back(writer.follow_on(0));
  for (unsigned r = 0; r < runs; ++r) pieces[r].skip_to(writer.content_lines() + r * lines_per_run);
  std::vector<char> failed(runs, 0);
  pool.start(runs, [&](std::size_t r) {
    try {
      const std::uint64_t start = first + r * k_run_blocks;
      write_run(pieces[r], nullptr, layout, stream, start, start + k_run_blocks);
    } catch (const std::bad_alloc&) {
      failed[r] = 1;
    }
  });
  pool.wait();
  if (std::find(failed.begin(), failed.end(), 1) != failed.end()) throw std::bad_alloc();
  writer.hand_to(out);
  for (unsigned r = 0; r < runs; ++r) pieces[r].hand_to(out);
  writer.skip_to(pieces[runs - 1].content_lines());
}

}  // namespace

void write_blocks(TextWriter& writer, ByteSink& out, Mode mode,
                  std::span<const unsigned char> bytes,
                  const std::function<void(std::size_t)>& done_with) {
  const ModeInfo& info = mode_info(mode);
  Layout layout{mode, info.record, info.rows(), info.payload(), 0, 0};
  layout.lines = (bytes.size() + 2 + layout.payload - 1) / layout.payload;
  layout.blocks = (layout.lines + layout.payload - 1) / layout.payload;
  DataStream stream(bytes);
  RunningCrc crc(bytes, layout.payload * layout.payload, done_with);
  const unsigned threads = thread_count();
  // The last two blocks wait for the CRC; all before them go in runs.
  const std::uint64_t before_crc = layout.blocks > 2 ? layout.blocks - 2 : 0;
  std::uint64_t next = 0;
  std::vector<TextWriter> pieces;
  if (threads > 1 && before_crc > 2 * k_run_blocks) {
    WorkerPool pool(threads);
    while (before_crc - next > 2 * k_run_blocks) {
      const auto runs = static_cast<unsigned>(
          std::min<std::uint64_t>(threads, (before_crc - next) / k_run_blocks));
      write_runs_in_parallel(writer, out, layout, stream, next, runs, pool, pieces);
      next += runs * k_run_blocks;
      crc.through_block(next);
    }
  }
  while (next < before_crc) {
    const std::uint64_t end = std::min(next + k_run_blocks, before_crc);
    write_run(writer, &out, layout, stream, next, end);
    next = end;
    crc.through_block(next);
  }
  crc.through_block(layout.blocks);
  stream.set_crc(crc.stored());
  write_run(writer, &out, layout, stream, next, layout.blocks);
}

}  // namespace ish
