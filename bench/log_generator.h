#pragma once
// A communications log of a chosen size for the scan benchmarks: chat lines
// of ASCII and Shift-JIS text ending CR LF, valid ISH header lines spread
// evenly through it (each naming a different file), some lines longer than
// the 255-character piece limit (a few with "!" as their 256th character),
// and some ordinary lines that begin with "!" but decode to nothing. Also
// the text of one big ISH file: a header line, then jis7 lines of
// pseudo-random records, which hold a "!" on most lines.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/random.h"
#include "vexlo/testing/ish_lines.h"

namespace bench {

// The same seed gives the same log everywhere.
using Rng = test_support::Random;

struct LogShape {
  std::size_t bytes = 256u << 20;  // total size, reached within one line
  std::size_t headers = 10000;     // accepted header lines
  std::uint64_t seed = 1;
};

struct LogCounts {
  std::size_t bytes = 0;
  std::size_t lines = 0;
  std::size_t headers = 0;     // header lines written (all acceptable)
  std::size_t bang_lines = 0;  // lines beginning with "!" (headers included)
  std::size_t long_lines = 0;  // lines of more than 255 characters
};

// Writes the log to `out` in pieces through `sink(const char*, size_t)`.
template <class Sink>
LogCounts generate_log(const LogShape& shape, Sink&& sink) {
  // Shift-JIS hiragana and katakana (two bytes each) for the Japanese chat.
  static const char* const k_words[] = {
      "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd",  // konnichiwa
      "\x83\x74\x83\x40\x83\x43\x83\x8b",          // fairu
      "\x82\xa0\x82\xe8\x82\xaa\x82\xc6\x82\xa4",  // arigatou
      "upload",
      "download",
      "the",
      "board",
      "sysop",
      "LZH",
      "ISH",
      "text",
      "OK",
      "\x8e\x9e\x8a\xd4",  // jikan
      "(^_^)",
      "(;_;)",
      ">>",
      "123",
      "Re:",
  };
  constexpr std::size_t k_word_count = sizeof k_words / sizeof k_words[0];

  Rng rng(shape.seed);
  LogCounts counts;
  std::string line;
  line.reserve(2048);
  // Header lines are spread evenly: one every `gap` bytes of log.
  const std::size_t gap = shape.headers ? shape.bytes / (shape.headers + 1) : shape.bytes + 1;
  std::size_t next_header_at = gap;

  auto emit = [&](const std::string& text) {
    sink(text.data(), text.size());
    counts.bytes += text.size();
    ++counts.lines;
    if (!text.empty() && text[0] == '!') ++counts.bang_lines;
  };

  while (counts.bytes < shape.bytes) {
    if (counts.headers < shape.headers && counts.bytes >= next_header_at) {
      char base[24];  // ish_header_record keeps the first 8 characters
      std::snprintf(base, sizeof base, "F%07zu", counts.headers);
      // No archives: the scan is measured, not the archive expansion.
      static const char* const k_exts[] = {"TXT", "DOC", "EXE", "PIC", "DAT"};
      line = vexlo::testing::ish_header_line(base, k_exts[counts.headers % 5]);
      line += "\r\n";
      emit(line);
      ++counts.headers;
      next_header_at += gap;
      continue;
    }
    line.clear();
    const std::size_t kind = rng.below(1000);
    std::size_t target = 20 + rng.below(70);
    if (kind < 10) target = 260 + rng.below(900);  // longer than one piece
    if (kind >= 995) line += "!";                  // an exclamation, not a header
    while (line.size() < target) {
      line += k_words[rng.below(k_word_count)];
      line += ' ';
    }
    if (kind < 2 && line.size() > 256) line[255] = '!';  // a piece that begins with "!"
    if (line.size() > 255) ++counts.long_lines;
    line += "\r\n";
    emit(line);
  }
  return counts;
}

// Writes about `bytes` of ISH text (one header line, then data-like lines
// ending CR LF) through `sink(const char*, size_t)`; returns its size.
template <class Sink>
std::size_t generate_ish_text(std::size_t bytes, Sink&& sink) {
  Rng rng(3);
  std::string line = vexlo::testing::ish_header_line("BIGFILE", "LZH") + "\r\n";
  std::size_t written = 0;
  while (written < bytes) {
    sink(line.data(), line.size());
    written += line.size();
    ish::Jis7Record record;
    for (auto& byte : record) byte = static_cast<unsigned char>(rng.next());
    line = vexlo::testing::ish_line(record, false) + "\r\n";  // no check word: not a header
  }
  return written;
}

}  // namespace bench
