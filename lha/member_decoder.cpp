#include "lha/member_decoder.h"

#include <lhasa.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace lha {

// The packed bytes, read ahead in large pieces: the decoders ask for a few
// hundred bytes at a time.
struct MemberDecoder::Source {
  static constexpr std::size_t k_read_ahead = 256 * 1024;
  lzh::ArchiveBytes& bytes;
  std::uint64_t offset;
  std::uint64_t remaining;
  std::vector<unsigned char> buffer;
  std::size_t begin = 0;
  std::size_t end = 0;

  Source(lzh::ArchiveBytes& b, std::uint64_t at, std::uint64_t size)
      : bytes(b), offset(at), remaining(size) {}

  std::size_t read(unsigned char* into, std::size_t size) {
    if (begin == end) {
      if (remaining == 0) return 0;
      if (buffer.empty())
        buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(remaining, k_read_ahead)));
      const std::size_t piece =
          static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
      if (!bytes.read_at(offset, buffer.data(), piece)) {
        remaining = 0;  // cut short: the decoder sees the end of its input
        return 0;
      }
      offset += piece;
      remaining -= piece;
      begin = 0;
      end = piece;
    }
    const std::size_t n = std::min(size, end - begin);
    std::memcpy(into, buffer.data() + begin, n);
    begin += n;
    return n;
  }

  static std::size_t callback(void* into, std::size_t size, void* self) {
    return static_cast<Source*>(self)->read(static_cast<unsigned char*>(into), size);
  }
};

MemberDecoder::MemberDecoder(std::unique_ptr<Source> source, std::uint64_t length)
    : m_source(std::move(source)), m_length(length) {}

MemberDecoder::~MemberDecoder() {
  if (m_decoder) lha_decoder_free(static_cast<LHADecoder*>(m_decoder));
}

std::unique_ptr<MemberDecoder> MemberDecoder::open(lzh::ArchiveBytes& bytes,
                                                   const std::string& method, std::uint64_t offset,
                                                   std::uint64_t size, std::uint64_t length) {
  if (length > std::numeric_limits<std::size_t>::max()) return nullptr;
  std::string name = method;  // the library wants a writable string
  LHADecoderType* type = lha_decoder_for_name(name.data());
  if (!type) return nullptr;
  std::unique_ptr<MemberDecoder> decoder(
      new MemberDecoder(std::make_unique<Source>(bytes, offset, size), length));
  decoder->m_decoder = lha_decoder_new(type, &Source::callback, decoder->m_source.get(),
                                       static_cast<std::size_t>(length));
  if (!decoder->m_decoder) return nullptr;
  return decoder;
}

std::size_t MemberDecoder::read(unsigned char* into, std::size_t size) {
  return lha_decoder_read(static_cast<LHADecoder*>(m_decoder), into, size);
}

bool MemberDecoder::verified(std::uint16_t crc) const {
  auto* decoder = static_cast<LHADecoder*>(m_decoder);
  return lha_decoder_get_length(decoder) == m_length && lha_decoder_get_crc(decoder) == crc;
}

}  // namespace lha

namespace lha {

std::uint64_t MemberDecoder::decompressed() const {
  return lha_decoder_get_length(static_cast<LHADecoder*>(m_decoder));
}

}  // namespace lha
