// Standard output on a POSIX host: the bytes go to descriptor 1 at once,
// in UTF-8 when it is a terminal that shows UTF-8.

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "qorvet/console.h"
#include "platform/sjis_utf8.h"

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
    if (console_text::shows_utf8(STDOUT_FILENO)) {
      m_to_utf8 = std::make_unique<console_text::SjisToUtf8>();
      if (!m_to_utf8->usable()) m_to_utf8.reset();
    }
    m_stderr_utf8 = m_to_utf8 && ::isatty(STDERR_FILENO) == 1;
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

  void report(std::string_view line) override {
    std::string text = "qorvet: ";
    text.append(m_stderr_utf8 ? console_text::sjis_to_utf8(line) : std::string(line));
    text.push_back('\n');
    write_all(STDERR_FILENO, text);
  }

 private:
  std::unique_ptr<console_text::SjisToUtf8> m_to_utf8;
  bool m_stderr_utf8 = false;
};

}  // namespace

Console& host_console() {
  static StdoutConsole console;
  return console;
}

}  // namespace qorvet
