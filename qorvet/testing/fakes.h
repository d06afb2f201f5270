#pragma once
// In-memory stand-ins for the console and the host's files.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qorvet/console.h"
#include "qorvet/ray_file.h"

namespace qorvet::testing {

class FakeConsole final : public Console {
 public:
  // Room enough that writing does not allocate, so a test may make every
  // allocation fail and still see the output.
  FakeConsole() { output.reserve(1 << 20); }
  void write(std::string_view bytes) override { output.append(bytes); }
  void report(std::string_view line) override { reports.emplace_back(line); }
  std::string output;
  std::vector<std::string> reports;  // lines for standard error, without the prefix
};

// A file held in a string, handed out at most `chunk` bytes per read.
class MemoryRaySource final : public RaySource {
 public:
  explicit MemoryRaySource(std::string bytes, std::size_t chunk = 1 << 20)
      : m_bytes(std::move(bytes)), m_chunk(chunk) {}
  std::size_t read(std::span<unsigned char> into) override {
    const std::size_t count = std::min({into.size(), m_chunk, m_bytes.size() - m_position});
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position), count, into.begin());
    m_position += count;
    return count;
  }
  std::size_t position() const { return m_position; }

 private:
  std::string m_bytes;
  std::size_t m_chunk;
  std::size_t m_position = 0;
};

class FakeRayFiles final : public RayFiles {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> opened;  // every name asked for, in order

  std::unique_ptr<RaySource> open(const std::string& name, std::string& why) override {
    opened.push_back(name);
    const auto found = files.find(name);
    if (found == files.end()) {
      why = "No such file or directory";
      return nullptr;
    }
    return std::make_unique<MemoryRaySource>(found->second, 7);
  }
};

}  // namespace qorvet::testing
