#include "lha/member_decoder.h"

#include <algorithm>
#include <new>

namespace lha {

// The member's packed bytes, in the pieces the decoder asks for (it keeps
// its own read-ahead buffer).
class MemberDecoder::Source final : public lzhdecode::ByteSource {
 public:
  Source(lzh::ArchiveBytes& bytes, std::uint64_t at, std::uint64_t size)
      : m_bytes(bytes), m_offset(at), m_remaining(size) {}

  std::size_t read(unsigned char* into, std::size_t size) override {
    // A packed size that runs past the archive's end still gives the bytes
    // that are there: the member's check decides whether they were enough.
    const std::uint64_t there = m_offset < m_bytes.size() ? m_bytes.size() - m_offset : 0;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>({size, m_remaining, there}));
    if (n == 0 || !m_bytes.read_at(m_offset, into, n)) {
      m_remaining = 0;  // cut short: the decoder sees the end of its input
      return 0;
    }
    m_offset += n;
    m_remaining -= n;
    return n;
  }

 private:
  lzh::ArchiveBytes& m_bytes;
  std::uint64_t m_offset;
  std::uint64_t m_remaining;
};

MemberDecoder::MemberDecoder(std::unique_ptr<Source> source) : m_source(std::move(source)) {}

MemberDecoder::~MemberDecoder() = default;

std::unique_ptr<MemberDecoder> MemberDecoder::open(lzh::ArchiveBytes& bytes,
                                                   const std::string& method, std::uint64_t offset,
                                                   std::uint64_t size, std::uint64_t length,
                                                   const lzhdecode::MemberHeader& header) {
  if (!lzhdecode::is_known_method(method)) return nullptr;
  auto source = std::unique_ptr<Source>(new (std::nothrow) Source(bytes, offset, size));
  if (!source) return nullptr;
  std::unique_ptr<MemberDecoder> decoder(new (std::nothrow) MemberDecoder(std::move(source)));
  if (!decoder) return nullptr;
  decoder->m_decoder = lzhdecode::make_decoder(method, *decoder->m_source, length, header);
  if (!decoder->m_decoder) return nullptr;
  return decoder;
}

}  // namespace lha
