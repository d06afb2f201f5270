#pragma once
// A record target for the line reader's tests: checks records with the real
// codecs and check words, and keeps what it is handed.

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis7.h"
#include "ishformat/codec/jis8.h"
#include "ishformat/lines/line_recovery.h"
#include "ishformat/lines/log_lines.h"

namespace ish::lines::testing {

struct Taken {
  RecordKind kind;
  Found found;
  Recoding recoding;
  std::size_t at;
  unsigned number;   // the line number of a data line
  std::string text;  // the encoded line

  bool operator==(const Taken&) const = default;
};

inline void PrintTo(const Taken& t, std::ostream* out) {
  *out << "{kind " << static_cast<int>(t.kind) << ", found " << static_cast<int>(t.found)
       << ", recoding " << static_cast<int>(t.recoding) << ", at " << t.at << ", number "
       << t.number << "}";
}

class RecordingTarget final : public RecordTarget {
 public:
  explicit RecordingTarget(std::optional<Mode> mode = std::nullopt, bool jis8_headers = false)
      : m_mode(mode), m_jis8(jis8_headers) {}

  std::optional<Mode> data_mode() const override { return m_mode; }
  bool wants_jis8_headers() const override { return m_jis8; }
  bool check(RecordKind kind, std::string_view text, unsigned char* store) override {
    unsigned char record[k_longest_record];
    std::size_t length = 0;
    switch (kind) {
      case RecordKind::jis7_header: {
        Jis7Record r;
        if (!decode_jis7(text, r)) return false;
        std::memcpy(record, r.data(), r.size());
        length = r.size();
        break;
      }
      case RecordKind::jis8_header: {
        Jis8Record r;
        if (!decode_jis8(text, r)) return false;
        std::memcpy(record, r.data(), r.size());
        length = r.size();
        break;
      }
      case RecordKind::data:
        if (!decode_line(*m_mode, text, record)) return false;
        length = mode_info(*m_mode).record;
        break;
    }
    if (!crc16_record_intact(std::span<const unsigned char>(record, length))) return false;
    if (kind != RecordKind::data && record[0] != 0) return false;
    store[0] = record[0];
    store[1] = static_cast<unsigned char>(text.size());
    std::memcpy(store + 2, text.data(), text.size());
    return true;
  }
  void take(const Match& match, const unsigned char* store) override {
    taken.push_back({match.kind, match.found, match.recoding, match.at, store[0],
                     std::string(reinterpret_cast<const char*>(store + 2), store[1])});
  }

  std::vector<Taken> taken;

 private:
  std::optional<Mode> m_mode;
  bool m_jis8;
};

// Every line of `bytes` read with read_line().
inline std::vector<Taken> read_all(std::string_view bytes, RecordingTarget target,
                                   bool cr_only = false) {
  const LogText text{bytes, cr_only};
  for (std::size_t at = 0; at < bytes.size();) {
    const LineSpan line = line_at(text, at);
    read_line(text, line, target);
    at = line.next;
  }
  return target.taken;
}

// Every line read as the decoder reads it: each line as it stands from
// LogLines, then the rest of it with the quick tests.
inline std::vector<Taken> read_fast(std::string_view bytes, RecordingTarget target,
                                    bool cr_only = false) {
  const LogText text{bytes, cr_only};
  LogLines lines(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                 cr_only);
  unsigned char store[k_store_size];
  for (std::string_view start; lines.next(start);) {
    const LineSpan line = lines.span();
    RestOfLine rest;
    rest.clean = lines.clean();
    rest.quick = true;
    if (!lines.clean() && screen_first(text, line)) {
      rest.screen_first = true;
      read_rest(text, line, rest, target);
      continue;
    }
    Match match;
    std::size_t length = 0;
    if (start[0] == '!') {
      match.kind = RecordKind::jis7_header;
      length = k_jis7_header_line;
    } else if (start[0] == '#') {
      match.kind = RecordKind::jis8_header;
      length = target.wants_jis8_headers() ? k_jis8_header_line : 0;
    } else if (target.data_mode()) {
      length = mode_info(*target.data_mode()).line;
    }
    if (length != 0 && start.size() >= length &&
        target.check(match.kind, start.substr(0, length), store)) {
      match.at = lines.first_character();
      match.after = line.next;
      target.take(match, store);
      rest.first = &match;
      rest.first_length = length;
    }
    read_rest(text, line, rest, target);
  }
  return target.taken;
}

}  // namespace ish::lines::testing
