#pragma once
// The member walk of an LZH archive: the names of its file members, read
// from the member headers alone. The packed data is never read; each step
// jumps over it, so a walk costs time in proportion to the member count.
//
// Header levels 0-3 are read. Directory and symbolic-link entries (method
// "-lhd-") are passed over. A 0x00 byte where a header would start, or the
// end of the archive there, ends the walk cleanly; a header that is cut
// short or whose lengths do not fit stops it at that header's offset.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {
class RandomAccessFile;
}  // namespace platform

namespace lzh {

// The bytes of an archive, read at any offset.
class ArchiveBytes {
 public:
  virtual ~ArchiveBytes() = default;
  virtual std::uint64_t size() const = 0;
  // Copies `count` bytes from `offset` into `into`; false unless all of them
  // are there.
  virtual bool read_at(std::uint64_t offset, unsigned char* into, std::size_t count) = 0;
};

// An archive held in memory (tests, fuzzing).
class SpanArchiveBytes final : public ArchiveBytes {
 public:
  explicit SpanArchiveBytes(std::span<const unsigned char> bytes) : m_bytes(bytes) {}
  std::uint64_t size() const override { return m_bytes.size(); }
  bool read_at(std::uint64_t offset, unsigned char* into, std::size_t count) override;

 private:
  std::span<const unsigned char> m_bytes;
};

// An archive file, read where the walk needs it.
class FileArchiveBytes final : public ArchiveBytes {
 public:
  explicit FileArchiveBytes(const platform::RandomAccessFile& file) : m_file(file) {}
  std::uint64_t size() const override;
  bool read_at(std::uint64_t offset, unsigned char* into, std::size_t count) override;

 private:
  const platform::RandomAccessFile& m_file;
};

// One file member as its header describes it.
struct LzhMember {
  // The stored name, kept whole: a level-0 name may carry a directory part
  // ("SUBDIR\HELLO.TXT"); only its base name names the extracted file.
  // Cut at a NUL byte, which no file name can hold.
  std::string name;
  std::uint64_t header_offset = 0;  // where the member's header begins
  unsigned level = 0;               // header level, byte 20
  std::string method;               // the five bytes at 2-6, such as "-lh5-"
  std::uint32_t packed_size = 0;    // bytes 7-10
  std::uint32_t original_size = 0;  // bytes 11-14
  // The writer's OS id: at level 1 (and at level 0 when the header goes on
  // past the name's CRC) the byte after the name's CRC, at levels 2 and 3
  // byte 23; 0 when the header has none, and for a PMarc member, whose
  // header keeps its comment there. It tells LHARK's -lh7- from the
  // standard one.
  unsigned char os_id = 0;
  // From the header's start to its packed data; at level 1 the extended
  // headers that follow are counted in the packed size instead.
  std::uint64_t header_size = 0;
  // A PMarc member's comment, the plain text after its name and CRC (empty
  // for every other member).
  std::string comment;
};

// How one step of the walk ended.
enum class LzhStep {
  member,  // a file member was read
  end,     // the end mark, or the end of the archive, where a header would start
  stop,    // a header is cut short or its lengths do not fit; see offset()
};

// The largest level-3 header the walk reads (levels 0-2 are bounded by
// their 8- and 16-bit size fields).
inline constexpr std::uint32_t k_max_lzh_header_size = 1u << 20;

class LzhMemberWalk {
 public:
  explicit LzhMemberWalk(ArchiveBytes& bytes) : m_bytes(bytes) {}

  // The next file member into `member`, or how the walk ended; once ended,
  // every further call reports the same end. Throws std::bad_alloc only when
  // memory for a name or a header runs out.
  LzhStep next(LzhMember& member);

  // Where the next header is expected; after a stop, where the walk stopped
  // (beyond the archive's size when a member's packed data runs past it).
  std::uint64_t offset() const { return m_offset; }

 private:
  ArchiveBytes& m_bytes;
  std::uint64_t m_offset = 0;
  bool m_ended = false;
  LzhStep m_ending = LzhStep::end;
};

// Every file member in archive order and how the walk ended.
struct LzhListing {
  std::vector<LzhMember> members;
  LzhStep ending = LzhStep::end;  // end or stop
  std::uint64_t offset = 0;       // LzhMemberWalk::offset() at the ending
};

// Walks the whole archive. Throws std::bad_alloc when memory runs out.
LzhListing list_lzh_members(ArchiveBytes& bytes);

}  // namespace lzh
