// The text reader must hand out the same pieces however the text is cut
// into reads: from memory in one window, and from a source that gives a
// few bytes at a time. The first input byte picks the read size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "vexlo/text_reader.h"

namespace {

class SlicedSource final : public platform::ByteSource {
 public:
  SlicedSource(std::string_view text, std::size_t step) : m_text(text), m_step(step) {}
  std::size_t read(char* into, std::size_t size) override {
    const std::size_t n = std::min({size, m_step, m_text.size()});
    std::copy_n(m_text.data(), n, into);
    m_text.remove_prefix(n);
    return n;
  }

 private:
  std::string_view m_text;
  std::size_t m_step;
};

std::vector<std::string> pieces(vexlo::TextReader& reader) {
  std::vector<std::string> out;
  for (std::string_view piece; reader.next(piece);) {
    if (piece.empty() || piece.size() > vexlo::TextReader::k_max_piece) std::abort();
    out.emplace_back(piece);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] * 7u;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  vexlo::TextReader in_memory(text);
  SlicedSource source(text, step);
  vexlo::TextReader sliced(source);
  if (pieces(in_memory) != pieces(sliced)) std::abort();
  return 0;
}
