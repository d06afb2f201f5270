// Standard output on a POSIX host: the bytes go to descriptor 1 at once,
// in UTF-8 when the locale's character set is UTF-8.

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/sjis_utf8.h"
#include "qorvet/console.h"

namespace qorvet {

namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    // Output that cannot be written is dropped; the exit status still
    // tells the result.
    if (done <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

class StdoutConsole final : public Console {
 public:
  StdoutConsole() {
    if (console_text::locale_is_utf8()) {
      m_to_utf8 = std::make_unique<console_text::SjisToUtf8>();
      if (!m_to_utf8->usable()) m_to_utf8.reset();
    }
  }
  ~StdoutConsole() override {
    if (!m_to_utf8) return;
    std::string rest;
    m_to_utf8->finish(rest);
    write_all(STDOUT_FILENO, rest);
  }
  StdoutConsole(const StdoutConsole&) = delete;
  StdoutConsole& operator=(const StdoutConsole&) = delete;

  void write(std::string_view bytes) override {
    if (!m_to_utf8) return write_all(STDOUT_FILENO, bytes);
    std::string converted;
    m_to_utf8->convert(bytes, converted);
    write_all(STDOUT_FILENO, converted);
  }

  void write_host(std::string_view text) override {
    if (!m_to_utf8) return write_all(STDOUT_FILENO, text);
    std::string converted;
    m_to_utf8->finish(converted);  // a Shift-JIS text cut short before it
    converted.append(console_text::host_text_to_utf8(text));
    write_all(STDOUT_FILENO, converted);
  }

  void report(std::string_view line) override {
    std::string text = "qorvet: ";
    text.append(m_to_utf8 ? console_text::host_text_to_utf8(line) : std::string(line));
    text.push_back('\n');
    write_all(STDERR_FILENO, text);
  }

 private:
  std::unique_ptr<console_text::SjisToUtf8> m_to_utf8;
};

}  // namespace

Console& host_console() {
  static StdoutConsole console;
  return console;
}

}  // namespace qorvet
