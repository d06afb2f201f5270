#include "lzhdecode/stored_decoder.h"

#include <algorithm>

namespace lzhdecode {
namespace {

class StoredDecoder final : public Decoder {
 public:
  StoredDecoder(ByteSource& source, std::uint64_t length) : Decoder(length), m_source(source) {}

 protected:
  std::size_t produce(unsigned char* into, std::size_t size) override {
    const std::size_t n = m_source.read(into, size);
    if (n == 0) set_damaged();  // the packed data ends before the member
    return n;
  }

 private:
  ByteSource& m_source;
};

}  // namespace

std::unique_ptr<Decoder> make_stored_decoder(ByteSource& source, std::uint64_t length) {
  return std::unique_ptr<Decoder>(new StoredDecoder(source, length));
}

}  // namespace lzhdecode
