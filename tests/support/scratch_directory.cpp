#include "tests/support/scratch_directory.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace test_support {
namespace {

namespace fs = std::filesystem;

// Sixteen hex digits that differ between the directories this process
// asks for (the counter) and, with all but certainty, from those another
// process asks for at the same time (the random device and the clock; the
// random device alone may give the same sequence in every process on some
// hosts).
std::string unique_part() {
  static std::atomic<std::uint64_t> counter{0};
  std::random_device device;
  const auto now =
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::uint64_t mixed = (static_cast<std::uint64_t>(device()) << 32 | device()) ^ now;
  mixed ^= (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15u;
  static constexpr char k_digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (char& digit : text) {
    digit = k_digits[mixed & 0xF];
    mixed >>= 4;
  }
  return text;
}

}  // namespace

ScratchDirectory::ScratchDirectory(std::string_view prefix) {
  const fs::path base = fs::temp_directory_path();
  std::error_code error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / (std::string(prefix) + "-" + unique_part());
    // False without an error: the name is taken, so another one is tried.
    if (fs::create_directory(candidate, error)) {
      m_path = std::move(candidate);
      return;
    }
    if (error) break;
  }
  throw fs::filesystem_error("cannot make a scratch directory", base, error);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code error;
  fs::remove_all(m_path, error);
}

fs::path ScratchDirectory::write(const std::string& relative, const std::string& bytes) const {
  const fs::path target = m_path / relative;
  fs::create_directories(target.parent_path());
  std::ofstream(target, std::ios::binary | std::ios::trunc) << bytes;
  return target;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace test_support
