#pragma once
// vexlo's reading of a log for its header lines, through the line reader
// (line_recovery.h): every "!" header that reading each line of the log with
// read_line() finds, in the same order, but at the speed of a byte search.
//
// A header starts with a "!" byte, and a header joined from a short line and
// the next one starts in the short one: a line without "!" holds nothing.
// A line free of control bytes (a CR at its end aside) reads the same as it
// stands and as a screen shows it, so for such a line a few tests on its
// bytes tell whether reading it could find anything: a "!" with 77 jis7
// characters after it, or a short line that ends in a "!" and jis7
// characters which the next line's leading ones make long enough. Only the
// lines those tests keep, and the lines with control bytes that hold a "!",
// are read the whole way. In text full of "!" (ISH text itself) the lines of
// exactly 78 characters without control bytes are passed over by a look at
// where their blank and control bytes lie.
//
// The text is fed in pieces; lines are read once the two lines after them
// (which a short line may be joined with) are in. A line longer than the
// buffer is read in parts that overlap by more than a header, so a header
// in the overlap may be handed out twice in a row.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "ishformat/lines/line_recovery.h"

namespace ish::lines {

// Receives the header lines a scan finds.
class HeaderLines {
 public:
  virtual ~HeaderLines() = default;
  // The characters of one header line that the header parser takes (as
  // ish's decoder takes one): "!" and 77 more, or "#" and 78 more; and how
  // it was found.
  virtual void header_line(std::string_view line, Found found) = 0;
};

class HeaderScan {
 public:
  // Bytes asked for at a time: small enough that they stay in a
  // processor's own cache between their reading and their scan, and a
  // whole number of pages, so that every read starts on one.
  static constexpr std::size_t k_read = 128 << 10;
  // Room for a read and the lines held back from the one before.
  static constexpr std::size_t k_buffer = 2 * k_read;

  explicit HeaderScan(HeaderLines& out);
  ~HeaderScan();

  // Room for the next bytes of the text (never empty, at most k_read):
  // fill some of it and tell filled() how many.
  std::span<char> room();
  void filled(std::size_t bytes);
  // The text has ended: what is held is read.
  void finish();

  // Every line read with read_line(), none passed over: what the fast tests
  // must agree with.
  void read_every_line() { m_every_line = true; }

 private:
  class Target;
  // Reads the lines of m_buffer[0, m_size) up to where the rest must wait
  // for more text (all of them once the text has ended).
  void read_held(bool text_ended);
  // Reads the lines that begin in [begin, limit) of `text`.
  std::size_t read_lines(const LogText& text, std::size_t begin, std::size_t limit);
  std::size_t read_sparse(const LogText& text, std::size_t begin, std::size_t limit);
  std::size_t read_dense(const LogText& text, std::size_t begin, std::size_t limit);
  // Reads `line` if the fast tests say it could hold a header.
  void consider(const LogText& text, const LineSpan& line);

  std::unique_ptr<Target> m_target;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_size = 0;
  bool m_decided = false;  // whether the line ends are known yet
  bool m_cr_only = false;
  bool m_every_line = false;
  unsigned m_dense_windows = 0;  // windows still to be walked densely
  std::size_t m_bang_lines = 0;  // lines holding a "!" in the window being read
};

}  // namespace ish::lines
