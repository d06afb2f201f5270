#include "qorvet/ray_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "qorvet/ray_layout.h"
#include "qorvet/testing/fakes.h"
#include "qorvet/testing/ray_files.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/scratch_directory.h"

namespace qorvet {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::build_ray;
using testing::MemoryRaySource;
using testing::RayPlan;

std::string as_string(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(ReadRayBytes, ReadsUpToTheEndOfTheCommandBlockOnly) {
  const std::string block = "P\x01\x00"s;
  const std::string file = build_ray(RayPlan{block, {5, 0, 0, 0, 0, 0, 300}});
  const std::size_t extent = 63 + 305 + block.size();
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    MemoryRaySource source(file, chunk);
    const auto bytes = read_ray_bytes(source);
    ASSERT_TRUE(bytes.has_value()) << chunk;
    EXPECT_EQ(as_string(*bytes), file.substr(0, extent)) << chunk;
    EXPECT_EQ(source.position(), extent) << chunk;
  }
}

TEST(ReadRayBytes, HandsBackAFileShorterThanItsHeaderSays) {
  const std::string file = build_ray(RayPlan{"", {0xFFFF}, 0xFFFF, ""});
  for (const std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{63}, file.size()}) {
    MemoryRaySource source(file.substr(0, size), 5);
    const auto bytes = read_ray_bytes(source);
    ASSERT_TRUE(bytes.has_value()) << size;
    EXPECT_EQ(as_string(*bytes), file.substr(0, size)) << size;
  }
}

TEST(ReadRayBytes, ReportsMemoryExhaustion) {
  MemoryRaySource source(build_ray(RayPlan{"P\x01\x00"s}));
  std::optional<std::vector<unsigned char>> bytes;
  {
    test_support::AllocationFailure fail(0);
    bytes = read_ray_bytes(source);
  }
  EXPECT_FALSE(bytes.has_value());
}

class HostRayFilesTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    return m_scratch.write(name, bytes).string();
  }
  test_support::ScratchDirectory m_scratch{"qorvet-test"};
  fs::path m_dir = m_scratch.path();
};

TEST_F(HostRayFilesTest, ReadsRawBytes) {
  // CR LF, lone CR and 0x1A all stay as they are.
  const std::string file =
      build_ray(RayPlan{"C\r\n\x1A\r\0"s
                        "P\x1A\x0D"s});
  const std::string path = write("raw.ray", file);
  std::string why;
  auto source = host_ray_files().open(path, why);
  ASSERT_NE(source, nullptr);
  const auto bytes = read_ray_bytes(*source);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(as_string(*bytes), file.substr(0, file.size() - 3));  // not the bytes after the block
}

TEST_F(HostRayFilesTest, DirectoriesAndMissingFilesDoNotOpenAndSayWhy) {
  fs::create_directory(m_dir / "dir.ray");
  std::string why;
  EXPECT_EQ(host_ray_files().open((m_dir / "dir.ray").string(), why), nullptr);
  EXPECT_EQ(why, "it is a directory");
  EXPECT_EQ(host_ray_files().open((m_dir / "missing.ray").string(), why), nullptr);
  EXPECT_EQ(why, "No such file or directory");
}

}  // namespace
}  // namespace qorvet
