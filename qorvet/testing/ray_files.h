#pragma once
// Ray files built for tests, and the texts qorvet prints for them written
// out independently of the program's own tables.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace qorvet::testing {

struct RayPlan {
  explicit RayPlan(std::string block_bytes = {}, std::array<std::uint16_t, 7> lengths = {},
                   std::optional<std::uint16_t> declared = std::nullopt,
                   std::string trailing = std::string("P\x07\x00", 3))
      : block(std::move(block_bytes)),
        sections(lengths),
        block_length(declared),
        after(std::move(trailing)) {}

  std::string block;                          // the command block
  std::array<std::uint16_t, 7> sections;      // section lengths 1 to 7
  std::optional<std::uint16_t> block_length;  // command_block_length; the block's size if unset
  std::string after;                          // bytes after the block, never to be listed
};

// A whole ray file for `plan`. The lead bytes, the header's unread parts
// and the sections hold 0x1A, CR, LF and NUL bytes and record codes, so
// that a text-mode read, a wrong skip or a look at the unused word at
// header offset 42 (set to 0xFFFF) changes the listing.
inline std::string build_ray(const RayPlan& plan) {
  std::string file = std::string("\x1A\r\x00", 3);
  std::string header(60, '\0');
  for (std::size_t i = 0; i < header.size(); ++i) {
    header[i] = "\x1A\rC\nP\0"[i % 6];
  }
  auto put16 = [&header](std::size_t offset, std::uint16_t value) {
    header[offset] = static_cast<char>(value & 0xFF);
    header[offset + 1] = static_cast<char>(value >> 8);
  };
  const std::size_t section_offsets[] = {38, 40, 44, 46, 48, 50, 52};
  for (std::size_t i = 0; i < 7; ++i) put16(section_offsets[i], plan.sections[i]);
  put16(42, 0xFFFF);
  put16(54, plan.block_length ? *plan.block_length : static_cast<std::uint16_t>(plan.block.size()));
  file += header;
  for (std::size_t i = 0; i < 7; ++i) {
    for (std::size_t k = 0; k < plan.sections[i]; ++k) file += "P\x1A\rS\0"[(i + k) % 5];
  }
  file += plan.block;
  file += plan.after;
  return file;
}

inline std::string ray_with_block(std::string_view block) {
  return build_ray(RayPlan{std::string(block)});
}

inline std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// What qorvet prints, byte for byte.
inline const std::string k_banner_line =
    "qorvet 1.0 - lists the F: commands of a ray file (c) the vexlo project\r\n";
// "( ･･)/使い方 qorvet.exe <rayファイル名>"
inline const std::string k_usage_line =
    "\x28\x20\xa5\xa5\x29\x2f\x8e\x67\x82\xa2\x95\xfb"
    " qorvet.exe <ray"
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc"
    ">\r\n";
// " が開けない (;_;)"
inline const std::string k_cannot_open_tail =
    "\x20\x82\xaa\x8a\x4a\x82\xaf\x82\xc8\x82\xa2\x20\x28\x3b\x5f\x3b\x29\r\n";
// "メモリ確保失敗 (;_;)"
inline const std::string k_no_memory_line =
    "\x83\x81\x83\x82\x83\x8a\x8a\x6d\x95\xdb\x8e\xb8\x94\x73\x20\x28\x3b\x5f\x3b\x29\r\n";
inline const std::string k_file_ends_early_line = "file ends before its command block does\r\n";
inline std::string record_cut_line(std::size_t offset) {
  return "command block ends inside the record at offset " + std::to_string(offset) + "\r\n";
}

inline std::string check_line(std::string_view typed) {
  return "\"F:\" check " + std::string(typed) + "\r\n";
}

}  // namespace qorvet::testing
