#pragma once
// ISH text as the real ish writes it, changed the ways a hostile log
// changes it: headers renamed in every copy, headers that vexlo does not
// see but ish does (after a 0x1A, or with a control byte in every copy).

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ish/codec/crc16.h"
#include "ish/codec/jis7.h"

namespace e2e {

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

// `text` with every copy of each header line `line` turned into `change(line)`.
template <typename Change>
std::string with_headers_changed(std::string text, Change change) {
  for (const std::string& line : header_lines(text)) {
    const std::string changed = change(line);
    for (std::size_t at = text.find(line); at != std::string::npos;
         at = text.find(line, at + changed.size())) {
      text.replace(at, line.size(), changed);
    }
  }
  return text;
}

// `text` with the name fields of every copy of its header set to `base`
// (8 bytes) and `extension` (3), each with its check word.
inline std::string with_name_fields(const std::string& text, const std::string& base,
                                    const std::string& extension) {
  return with_headers_changed(text, [&](const std::string& line) {
    ish::Jis7Record record;
    if (!ish::decode_jis7(line, record)) return line;
    std::copy(base.begin(), base.end(), record.begin() + 12);
    std::copy(extension.begin(), extension.end(), record.begin() + 20);
    const std::uint16_t crc = ish::crc16_stored(std::span<const unsigned char>(record.data(), 61));
    record[61] = static_cast<unsigned char>(crc >> 8);
    record[62] = static_cast<unsigned char>(crc & 0xFF);
    const auto chars = ish::encode_jis7(record);
    return std::string(chars.begin(), chars.end());
  });
}

// The text behind a 0x1A: vexlo's reading of the log ends there, ish's
// does not.
inline std::string after_end_of_text(const std::string& text) { return "\x1a" + text; }

// A 0x01 byte in every copy of every header: vexlo keeps it and so does
// not take the line for a header; ish drops every byte below 0x20.
inline std::string with_control_bytes(const std::string& text) {
  return with_headers_changed(text, [](std::string line) {
    line.insert(std::min<std::size_t>(5, line.size()), 1, '\x01');
    return line;
  });
}

}  // namespace e2e
