#include "opener/ish_header.h"

#include <cstring>

#include "ish/codec/crc16.h"
#include "ish/codec/jis7.h"

namespace vexlo {

std::string ish_file_name(const IshHeader& header) {
  // Built in a 13-byte buffer the way the name has always been formed, then
  // read as a zero-terminated text.
  char name[13] = {};
  for (std::size_t i = 0; i < k_ish_base_name_size; ++i) {
    const char c = static_cast<char>(header[k_ish_base_name + i]);
    if (c == '\0') break;
    name[i] = c;
  }
  std::size_t dot = k_ish_base_name_size;
  for (std::size_t i = 0; i < k_ish_base_name_size; ++i) {
    if (name[i] == ' ') {
      dot = i;
      break;
    }
  }
  name[dot] = '.';
  std::size_t end = dot + 1 + k_ish_extension_size;
  for (std::size_t i = 0; i < k_ish_extension_size; ++i) {
    const char c = static_cast<char>(header[k_ish_extension + i]);
    if (c == '\0') break;
    name[dot + 1 + i] = c;
  }
  for (std::size_t i = 0; i < k_ish_extension_size; ++i) {
    if (name[dot + 1 + i] == ' ') {
      end = dot + 1 + i;
      break;
    }
  }
  name[end] = '\0';
  return std::string(name, std::strlen(name));
}

std::optional<std::string> IshHeaderDecoder::decode_ish_header_line(std::string_view line) {
  ish::Jis7Record record;
  if (!ish::decode_jis7(line, record)) return std::nullopt;
  if (!ish::crc16_record_intact(record)) return std::nullopt;
  if (record[k_ish_kind] > 1) return std::nullopt;
  if (record == m_last) return std::nullopt;
  m_last = record;
  return ish_file_name(record);
}

}  // namespace vexlo
