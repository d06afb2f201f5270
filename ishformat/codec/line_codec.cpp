#include "ishformat/codec/line_codec.h"

#include <algorithm>
#include <array>
#include <new>
#include <tuple>

#include "ishformat/codec/jis7.h"
#include "ishformat/codec/jis8.h"
#include "ishformat/codec/nonkana.h"
#include "ishformat/codec/sjis.h"

namespace ish {

namespace {

constexpr std::array<ModeInfo, 4> k_modes = {{
    {Mode::jis7, 13, 16, k_jis7_record, k_jis7_line, "jis7", "jis7"},
    {Mode::jis8, 8, 8, k_jis8_record, k_jis8_line, "jis8", "jis8"},
    {Mode::sjis, 15, 16, k_sjis_record, k_sjis_line, "sjis", "shift_jis"},
    {Mode::nonkana, 14, 16, k_nonkana_record, k_nonkana_line, "nonkana", "non-kana"},
}};

// The codecs fill a record of their own type: it is made in the caller's
// bytes, so the decoded record is not copied once more.
template <typename Record, typename Decoder>
bool decode_into(std::string_view line, unsigned char* out, Decoder decoder) {
  static_assert(sizeof(Record) == std::tuple_size_v<Record> && alignof(Record) == 1);
  return decoder(line, *new (out) Record);
}

template <typename Record, typename Encoder>
std::size_t encode_from(const unsigned char* in, char* out, Encoder encoder) {
  Record record;
  std::copy_n(in, record.size(), record.begin());
  const auto line = encoder(record);
  std::copy(line.begin(), line.end(), out);
  return line.size();
}

}  // namespace

const ModeInfo& mode_info(Mode mode) { return k_modes[static_cast<std::size_t>(mode)]; }

std::optional<Mode> mode_from_code(unsigned char code) {
  for (const ModeInfo& info : k_modes) {
    if (info.code == code) return info.mode;
  }
  return std::nullopt;
}

std::optional<Mode> mode_from_name(std::string_view name) {
  for (const ModeInfo& info : k_modes) {
    if (info.name == name) return info.mode;
  }
  return std::nullopt;
}

bool decode_line(Mode mode, std::string_view line, unsigned char* record) {
  switch (mode) {
    case Mode::jis7:
      return decode_into<Jis7Record>(line, record, decode_jis7);
    case Mode::jis8:
      return decode_into<Jis8Record>(line, record, decode_jis8);
    case Mode::sjis:
      return decode_into<SjisRecord>(line, record, decode_sjis);
    case Mode::nonkana:
      return decode_into<NonKanaRecord>(line, record, decode_nonkana);
  }
  return false;
}

std::size_t encode_line(Mode mode, const unsigned char* record, char* line) {
  switch (mode) {
    case Mode::jis7:
      return encode_from<Jis7Record>(record, line, encode_jis7);
    case Mode::jis8:
      return encode_from<Jis8Record>(record, line, encode_jis8);
    case Mode::sjis:
      return encode_from<SjisRecord>(record, line, encode_sjis);
    case Mode::nonkana:
      return encode_from<NonKanaRecord>(record, line, encode_nonkana);
  }
  return 0;
}

}  // namespace ish
