#include "ish/encode/text_writer.h"

namespace ish {

namespace {

constexpr std::uint64_t k_progress_interval = 50;

}  // namespace

std::uint64_t lines_after_content(std::uint64_t content) {
  return content == 0 ? 0 : content + (content - 1) / (k_progress_interval - 1);
}

TextWriter::TextWriter(std::string_view name, std::uint64_t announced, std::uint64_t content_before)
    : m_name(name), m_announced(announced) {
  skip_to(content_before);
}

void TextWriter::skip_to(std::uint64_t content) {
  m_content = content;
  m_line = lines_after_content(content);
}

void TextWriter::before_line() {
  if ((m_line + 1) % k_progress_interval != 0) return;
  ++m_line;
  m_text += "--- ";
  m_text += m_name;
  m_text += " (" + std::to_string(m_line) + "/" + std::to_string(m_announced) + ") ---\n";
}

void TextWriter::line(std::string_view text) {
  before_line();
  m_text.append(text);
  m_text.push_back('\n');
  ++m_line;
  ++m_content;
}

void TextWriter::record_line(Mode mode, const unsigned char* record) {
  before_line();
  const std::size_t at = m_text.size();
  m_text.resize(at + k_longest_line + 1);
  const std::size_t length = encode_line(mode, record, m_text.data() + at);
  m_text[at + length] = '\n';
  m_text.resize(at + length + 1);
  ++m_line;
  ++m_content;
}

void TextWriter::finish() {
  ++m_line;
  m_text += "--- ";
  m_text += m_name;
  m_text += " (" + std::to_string(m_line) + "/" + std::to_string(m_announced) + ") ---\n";
}

void TextWriter::hand_to(ByteSink& out) {
  out.write(m_text);
  m_text.clear();
}

}  // namespace ish
