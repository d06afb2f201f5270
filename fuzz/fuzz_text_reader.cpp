// The text reader's fast scan for header lines must hand out exactly the
// pieces that reading every piece and keeping those that begin with "!"
// gives, however the text is cut into reads, and also where a window full of
// "!" inside lines comes first (the scan then walks the windows after it line
// by line). The first input byte picks the read size.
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

// Lines like ISH text, a "!" inside each and none first: read as one window,
// they make the scan walk the next ones line by line.
std::string dense_prefix() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += std::string(20, 'a') + "!" + std::string(57, 'b') + "\r\n";
  return text;
}

std::vector<std::string> filtered(std::string_view text) {
  vexlo::TextReader reader(text);
  std::vector<std::string> pieces;
  for (std::string_view piece; reader.next(piece);) {
    if (piece.front() == '!') pieces.emplace_back(piece);
  }
  return pieces;
}

std::vector<std::string> scanned(vexlo::TextReader& reader) {
  std::vector<std::string> pieces;
  for (std::string_view piece; reader.next_beginning_with('!', piece);) pieces.emplace_back(piece);
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] * 7u;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> expected = filtered(text);
  vexlo::TextReader in_memory(text);
  SlicedSource source(text, step);
  vexlo::TextReader sliced(source);
  if (scanned(in_memory) != expected || scanned(sliced) != expected) std::abort();

  static const std::string prefix = dense_prefix();
  const std::string walked_text = prefix + std::string(text);
  SlicedSource walked_source(walked_text, prefix.size());
  vexlo::TextReader walked(walked_source);
  if (scanned(walked) != filtered(walked_text)) std::abort();
  return 0;
}
