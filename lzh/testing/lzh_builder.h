#pragma once
// Hand-built LZH member headers for tests and benchmarks: level 0, 1, 2
// and 3, each followed by its packed data, with every field that the member
// walk or the extractor reads under the test's control. Methods "-lh0-"
// (stored) and "-lhd-" (directory) need no compressor; CRCs are the
// archive's CRC-16. The one writer of LZH headers outside the programs.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lzh_build {

// CRC-16 as LZH archives store it (polynomial 0x8005, reflected, start 0).
inline std::uint16_t crc16(const std::string& bytes) {
  std::uint16_t crc = 0;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

inline void put8(std::string& out, unsigned value) { out += static_cast<char>(value & 0xFF); }
inline void put16(std::string& out, unsigned value) {
  put8(out, value);
  put8(out, value >> 8);
}
inline void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}
struct Extension {
  unsigned char type;
  std::string data;
};

struct Member {
  unsigned level = 1;
  std::string
      name{};  // level 0/1: the name field; level 2/3: an 0x01 extension unless `no_name_extension`
  std::string data{};  // stored ("-lh0-") contents
  std::string method = "-lh0-";
  std::vector<Extension> extensions{};  // level 1-3, written before the name extension at 2/3
  std::string level0_extra{};           // level 0: bytes after the CRC that byte 0 counts
  unsigned char os_id = 'U';
  bool no_name_extension = false;
  // Overrides, to make lengths that do not fit.
  int name_length = -1;       // level 0/1: the length byte (-1: the name's length)
  int header_size_delta = 0;  // added to the stored header size (byte 0, bytes 0-1, bytes 24-27)
  long packed_delta = 0;      // added to the stored packed size
  std::uint16_t crc = 0;      // used when `crc_override` is set
  bool crc_override = false;
  std::uint32_t timestamp = 0x4E2A0000;  // DOS date and time at level 0/1, Unix time at 2/3
  long original_size = -1;  // the stored original size (-1: the data's size); for packed data
                            // of another method, with `crc_override` for its CRC
};

inline std::uint16_t data_crc(const Member& m) { return m.crc_override ? m.crc : crc16(m.data); }

// The common fixed part, bytes 2-20, after the caller's bytes 0-1.
inline void put_fixed(std::string& out, const Member& m, std::uint32_t packed, unsigned level) {
  out += m.method.substr(0, 5);
  put32(out, static_cast<std::uint32_t>(packed + m.packed_delta));
  put32(out, static_cast<std::uint32_t>(m.original_size < 0 ? static_cast<long>(m.data.size())
                                                            : m.original_size));
  put32(out, m.timestamp);
  put8(out, 0x20);  // attribute at 0/1, reserved 0x20 at 2/3
  put8(out, level);
}

// Byte 1 of a level-0/1 header: the sum of its bytes after the first two.
inline void set_checksum(std::string& header) {
  unsigned sum = 0;
  const std::size_t end =
      std::min<std::size_t>(header.size(), 2 + static_cast<unsigned char>(header[0]));
  for (std::size_t i = 2; i < end; ++i) sum += static_cast<unsigned char>(header[i]);
  header[1] = static_cast<char>(sum & 0xFF);
}

// The data of an 0x00 extension (whatever the test put there): the CRC-16
// of the whole header with that field 0.
inline void set_header_crc(std::string& header, std::size_t at) {
  if (at == std::string::npos || at + 2 > header.size()) return;
  header[at] = header[at + 1] = 0;
  const std::uint16_t crc = crc16(header);
  header[at] = static_cast<char>(crc & 0xFF);
  header[at + 1] = static_cast<char>(crc >> 8);
}

// A level-2/3 header: its fixed part, then its extensions, then the CRC.
inline std::string with_header_crc(const std::string& fixed, const std::string& ext,
                                   std::size_t crc_at) {
  std::string header = fixed + ext;
  if (crc_at != std::string::npos) set_header_crc(header, fixed.size() + crc_at);
  return header;
}

inline std::vector<Extension> long_extensions(const Member& m) {
  std::vector<Extension> all = m.extensions;
  if (!m.no_name_extension) all.push_back({0x01, m.name});
  return all;
}

inline std::string level0(const Member& m) {
  const unsigned n = m.name_length < 0 ? m.name.size() : static_cast<unsigned>(m.name_length);
  std::string out;
  put8(out, 22 + m.name.size() + m.level0_extra.size() + m.header_size_delta);
  put8(out, 0);  // header checksum, not checked by the readers under test
  put_fixed(out, m, m.data.size(), 0);
  put8(out, n);
  out += m.name;
  put16(out, data_crc(m));
  out += m.level0_extra;
  set_checksum(out);
  return out;
}

// Writes a chain whose size fields are `width` bytes: the size of the first
// header is returned for the caller's field, each header ends with the next
// one's size.
inline std::string chain(const std::vector<Extension>& extensions, std::size_t width,
                         std::uint32_t& first_size, std::size_t& crc_at) {
  std::string out;
  first_size = 0;
  crc_at = std::string::npos;
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    const auto& e = extensions[i];
    const std::uint32_t size = static_cast<std::uint32_t>(1 + e.data.size() + width);
    if (i == 0) first_size = size;
    if (e.type == 0x00 && e.data.size() == 2) crc_at = out.size() + 1;
    put8(out, e.type);
    out += e.data;
    const std::uint32_t next =
        i + 1 < extensions.size()
            ? static_cast<std::uint32_t>(1 + extensions[i + 1].data.size() + width)
            : 0;
    if (width == 2) {
      put16(out, next);
    } else {
      put32(out, next);
    }
  }
  return out;
}

inline std::string level1(const Member& m) {
  const unsigned n = m.name_length < 0 ? m.name.size() : static_cast<unsigned>(m.name_length);
  std::uint32_t first = 0;
  std::size_t crc_at;
  const std::string ext = chain(m.extensions, 2, first, crc_at);
  std::string out;
  put8(out, 25 + m.name.size() + m.header_size_delta);
  put8(out, 0);
  put_fixed(out, m, ext.size() + m.data.size(), 1);
  put8(out, n);
  out += m.name;
  put16(out, data_crc(m));
  put8(out, m.os_id);
  put16(out, first);
  set_checksum(out);
  if (crc_at != std::string::npos) crc_at += out.size();
  out += ext;
  set_header_crc(out, crc_at);
  return out;
}

inline std::string level2(const Member& m) {
  std::uint32_t first = 0;
  std::size_t crc_at;
  const std::string ext = chain(long_extensions(m), 2, first, crc_at);
  const std::size_t size = 26 + ext.size();
  std::string out;
  // One writer stores its level-2 header size 2 short; mimic it for 'K'.
  put16(out, size - (m.os_id == 'K' ? 2 : 0) + m.header_size_delta);
  put_fixed(out, m, m.data.size(), 2);
  put16(out, data_crc(m));
  put8(out, m.os_id);
  put16(out, first);
  return with_header_crc(out, ext, crc_at);
}

inline std::string level3(const Member& m) {
  std::uint32_t first = 0;
  std::size_t crc_at;
  const std::string ext = chain(long_extensions(m), 4, first, crc_at);
  std::string out;
  put16(out, 4);
  put_fixed(out, m, m.data.size(), 3);
  put16(out, data_crc(m));
  put8(out, m.os_id);
  put32(out, static_cast<std::uint32_t>(32 + ext.size() + m.header_size_delta));
  put32(out, first);
  return with_header_crc(out, ext, crc_at);
}

// The member's header alone. For packed data written apart from it (of a
// size or a method that `data` cannot hold), `data` stays empty and
// `packed_delta`, `original_size` and `crc_override` give its fields.
inline std::string header(const Member& m) {
  switch (m.level) {
    case 0:
      return level0(m);
    case 2:
      return level2(m);
    case 3:
      return level3(m);
    default:
      return level1(m);
  }
}

// The header and the data.
inline std::string member(const Member& m) { return header(m) + m.data; }

// The members one after the other and the end mark.
inline std::string archive(const std::vector<Member>& members, bool end_mark = true) {
  std::string out;
  for (const auto& m : members) out += member(m);
  if (end_mark) out += '\0';
  return out;
}

}  // namespace lzh_build
