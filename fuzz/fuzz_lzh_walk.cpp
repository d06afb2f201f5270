// Feeds arbitrary bytes to vexlo's LZH member walk as the contents of an
// archive. Any crash, sanitizer report or broken invariant is a fault.

#include <cstddef>
#include <cstdint>
#include <span>

#include "lzh/lzh_members.h"

namespace {

// Counts what the walk asks for, so that a walk that reads more than its
// headers shows.
class CountingBytes final : public lzh::ArchiveBytes {
 public:
  explicit CountingBytes(std::span<const unsigned char> bytes) : m_inner(bytes) {}
  std::uint64_t size() const override { return m_inner.size(); }
  bool read_at(std::uint64_t offset, unsigned char* into, std::size_t count) override {
    ++reads;
    return m_inner.read_at(offset, into, count);
  }
  std::size_t reads = 0;

 private:
  lzh::SpanArchiveBytes m_inner;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CountingBytes bytes(std::span<const unsigned char>(data, size));
  const lzh::LzhListing listing = lzh::list_lzh_members(bytes);
  std::uint64_t previous_end = 0;
  for (const auto& member : listing.members) {
    // Members come in file order, each header wholly inside the archive,
    // with a name that holds no NUL and never exceeds its header.
    if (member.header_offset < previous_end || member.header_offset >= size) __builtin_trap();
    if (member.name.find('\0') != std::string::npos) __builtin_trap();
    if (member.name.size() > lzh::k_max_lzh_header_size) __builtin_trap();
    if (member.method.size() != 5 || member.level > 3) __builtin_trap();
    previous_end = member.header_offset + 22;
  }
  if (listing.ending == lzh::LzhStep::member) __builtin_trap();
  if (listing.ending == lzh::LzhStep::end && listing.offset > size) __builtin_trap();
  // Every header costs a handful of reads; a header is at least 22 bytes.
  if (bytes.reads > 4 * (size / 22 + 2)) __builtin_trap();
  return 0;
}
