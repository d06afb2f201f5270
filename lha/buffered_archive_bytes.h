#pragma once
// The archive read through a window that moves forward with the reader:
// the member walk asks for a header in four or five small reads and a small
// member's data follows at once, so one read of the file serves many
// members. Large reads bypass the window.

#include <cstdint>
#include <vector>

#include "lzh/lzh_members.h"
#include "platform/random_access_file.h"

namespace lha {

class BufferedArchiveBytes final : public lzh::ArchiveBytes {
 public:
  static constexpr std::size_t k_window = 64 * 1024;
  explicit BufferedArchiveBytes(const platform::RandomAccessFile& file) : m_file(file) {}
  std::uint64_t size() const override { return m_file.size(); }
  bool read_at(std::uint64_t offset, unsigned char* into, std::size_t count) override;

 private:
  const platform::RandomAccessFile& m_file;
  std::vector<unsigned char> m_window;
  std::uint64_t m_start = 0;  // the file offset of m_window[0]
};

}  // namespace lha
