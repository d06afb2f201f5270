#include "lha/macbinary.h"

#include <gtest/gtest.h>

#include <string>

#include "lha/testing/macbinary_builder.h"

namespace lha {
namespace {

constexpr std::uint32_t k_time = 1334620800;  // 2012-04-17 00:00 UTC

std::optional<std::uint64_t> fork_of(const std::string& stream, const std::string& name,
                                     std::uint64_t length, std::uint32_t mtime = k_time) {
  return macbinary_file_length(
      std::span<const unsigned char, k_macbinary_header_size>(
          reinterpret_cast<const unsigned char*>(stream.data()), k_macbinary_header_size),
      name, length, mtime);
}

TEST(MacBinary, TheForkIsKeptOnlyWhenEveryFieldAgreesWithTheMember) {
  using macbinary_build::stream;
  const std::string data(300, 'd');
  const std::string resource(40, 'r');
  const std::string both =
      stream({.name = "file", .data = data, .resource = resource, .mtime = k_time});
  ASSERT_EQ(both.size(), 512u) << "128 + 340, padded to 128";
  struct Case {
    const char* what;
    std::string stream;
    std::string name;
    std::uint64_t length;
    std::uint32_t mtime;
    std::optional<std::uint64_t> fork;
  } cases[] = {
      {"data fork", both, "file", 512, k_time, 300},
      {"resource fork alone", stream({.name = "file", .resource = resource, .mtime = k_time}),
       "file", 256, k_time, 40},
      {"local time 9 hours ahead", both, "file", 512, k_time - 9 * 3600, 300},
      {"time 15 hours off", both, "file", 512, k_time - 15 * 3600, std::nullopt},
      {"another name", both, "File", 512, k_time, std::nullopt},
      {"a longer name", both, "file.bin", 512, k_time, std::nullopt},
      {"length not the stream's", both, "file", 640, k_time, std::nullopt},
      {"stream not padded", both, "file", 468, k_time, std::nullopt},
      {"old version byte set", macbinary_build::with_byte(both, 0x00, 1), "file", 512, k_time,
       std::nullopt},
      {"zero field 0x4A set", macbinary_build::with_byte(both, 0x4A, 1), "file", 512, k_time,
       std::nullopt},
      {"zero field 0x52 set", macbinary_build::with_byte(both, 0x52, 1), "file", 512, k_time,
       std::nullopt},
      {"comment length set", macbinary_build::with_byte(both, 0x64, 1), "file", 512, k_time,
       std::nullopt},
      {"last byte set", macbinary_build::with_byte(both, 0x7F, 1), "file", 512, k_time,
       std::nullopt},
      {"bytes after the name", macbinary_build::with_byte(both, 0x02 + 4, 'x'), "file", 512, k_time,
       std::nullopt},
      {"name length over 63", macbinary_build::with_byte(both, 0x01, 64), "file", 512, k_time,
       std::nullopt},
      {"time before 1904 + 66 years",
       stream({.name = "file", .data = data, .mtime = 0, .raw_mtime = 5}), "file", 512, k_time,
       std::nullopt},
      {"ignored fields (type, creator, flags) set",
       macbinary_build::with_byte(macbinary_build::with_byte(both, 0x41, 'T'), 0x49, 0xFF), "file",
       512, k_time, 300},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fork_of(c.stream, c.name, c.length, c.mtime), c.fork) << c.what;
  }
}

}  // namespace
}  // namespace lha
