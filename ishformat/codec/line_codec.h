#pragma once
// The four ISH modes and their line codecs behind one interface: what the
// header's mode byte selects, the record length L of the data lines, and
// the record <-> line conversion of each mode.
//   mode      code  L   P = L-3  M = L-2  line
//   jis7       13   63    60       61      78
//   jis8        8   69    66       67      79
//   sjis       15   73    70       71      78 bytes
//   non-kana   14   69    66       67      79 bytes

#include <cstddef>
#include <optional>
#include <string_view>

namespace ish {

enum class Mode { jis7, jis8, sjis, nonkana };

struct ModeInfo {
  Mode mode;
  unsigned char code;                                 // the header's mode byte
  unsigned char unit;                                 // the header's unit byte
  std::size_t record;                                 // L
  std::size_t line;                                   // characters (bytes) of an encoded line
  std::string_view name;                              // as written on the command line
  std::string_view title;                             // the word in the title line
  std::size_t payload() const { return record - 3; }  // P: bytes per line, lines per block
  std::size_t rows() const { return record - 2; }     // M: the vertical check's line number
};

inline constexpr std::size_t k_longest_record = 73;
inline constexpr std::size_t k_longest_line = 79;

const ModeInfo& mode_info(Mode mode);
std::optional<Mode> mode_from_code(unsigned char code);
// "jis7", "jis8", "sjis" or "nonkana".
std::optional<Mode> mode_from_name(std::string_view name);

// Decodes the first characters of `line` into `record` (mode_info(mode).record
// bytes); false when the line does not decode. The check word is not tested.
bool decode_line(Mode mode, std::string_view line, unsigned char* record);

// Writes the encoded line of `record` to `line` (room for k_longest_line
// bytes) and returns its length. Byte 0 of the record must be at most L.
std::size_t encode_line(Mode mode, const unsigned char* record, char* line);

}  // namespace ish
