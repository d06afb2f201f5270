#pragma once
// ISH text for the end-to-end tests, as the real ish writes it: the text of
// files to carry in a log, its header lines, the same text with another
// name in every copy of the header, and the text hidden from vexlo but not
// from ish (after a 0x1A, or with a control byte in every header copy).
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis7.h"
#include "tests/e2e/harness.h"

namespace e2e {

// The ISH text (jis7) of the files `names` in `dir`, as the real ish writes it.
inline std::string encoded(const fs::path& dir, const std::vector<std::string>& names) {
  std::vector<std::string> argv{bin("ish"), "-e", "jis7"};
  argv.insert(argv.end(), names.begin(), names.end());
  const ProcessResult r = run(argv, {dir, "", {}});
  EXPECT_EQ(r.status, 0) << "encoding " << names.front();
  return r.out;
}

// The lines of `text` that begin with "!": the header lines.
inline std::vector<std::string> header_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text[at] == '!') lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// `text` with the name fields of every copy of its header replaced: the
// 8 bytes of `base` and the 3 of `extension` (zero bytes allowed), the
// check word made anew.
inline std::string renamed(std::string text, const std::string& base,
                           const std::string& extension) {
  for (const std::string& line : header_lines(text)) {
    ish::Jis7Record record;
    if (!ish::decode_jis7(line, record)) continue;
    std::copy(base.begin(), base.end(), record.begin() + 12);
    std::copy(extension.begin(), extension.end(), record.begin() + 20);
    const std::uint16_t crc = ish::crc16_stored(std::span<const unsigned char>(record.data(), 61));
    record[61] = static_cast<unsigned char>(crc >> 8);
    record[62] = static_cast<unsigned char>(crc & 0xFF);
    const auto chars = ish::encode_jis7(record);
    const std::string patched(chars.begin(), chars.end());
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
      text.replace(at, line.size(), patched);
    }
  }
  return text;
}

// The text behind a 0x1A: vexlo's reading of the log ends there, ish's
// does not.
inline std::string after_end_of_text(const std::string& text) { return "\x1a" + text; }

// A 0x01 byte in every copy of every header: vexlo keeps it and so does
// not take the line for a header; ish drops every byte below 0x20.
inline std::string with_control_bytes(std::string text) {
  for (const std::string& line : header_lines(text)) {
    std::string marked = line;
    marked.insert(std::min<std::size_t>(5, marked.size()), 1, '\x01');
    for (std::size_t at = text.find(line); at != std::string::npos;
         at = text.find(line, at + marked.size())) {
      text.replace(at, line.size(), marked);
    }
  }
  return text;
}

}  // namespace e2e
