#include "vexlo/ish_header.h"

#include <algorithm>
#include <cstring>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis7.h"

namespace vexlo {

namespace {

// Copies a field into `into`, stopping at its first zero byte; the places
// after it stay zero, so no byte of an earlier field shows through.
void copy_field(const IshHeader& header, std::size_t offset, std::size_t size, char* into) {
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(header[offset + i]);
    if (c == '\0') break;
    into[i] = c;
  }
}

std::size_t first_space(const char* field, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (field[i] == ' ') return i;
  }
  return size;
}

}  // namespace

std::uint32_t ish_file_size(const IshHeader& header) {
  std::uint32_t size = 0;
  for (std::size_t i = 4; i-- > 0;) size = (size << 8) | header[k_ish_size + i];
  return size;
}

std::string ish_file_name(const IshHeader& header) {
  // Built in a zero-filled 13-byte buffer the way the name has always been
  // formed, then read as a zero-terminated text.
  char name[13] = {};
  copy_field(header, k_ish_base_name, k_ish_base_name_size, name);
  const std::size_t dot = first_space(name, k_ish_base_name_size);
  name[dot] = '.';
  char* extension = name + dot + 1;
  // The places after the dot are filled anew: a base name cut at a space
  // left its later bytes there.
  std::fill(extension, extension + k_ish_extension_size, '\0');
  copy_field(header, k_ish_extension, k_ish_extension_size, extension);
  extension[first_space(extension, k_ish_extension_size)] = '\0';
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
