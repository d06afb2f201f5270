// Standard output on a POSIX host: the bytes go to descriptor 1 at once,
// in UTF-8 when the locale's character set is UTF-8.

#include <unistd.h>

#include <cerrno>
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
  StdoutConsole() = default;
  ~StdoutConsole() override {
    std::string room;
    write_all(STDOUT_FILENO, m_text.finish(room));
  }
  StdoutConsole(const StdoutConsole&) = delete;
  StdoutConsole& operator=(const StdoutConsole&) = delete;

  void write(std::string_view bytes) override {
    std::string room;
    write_all(STDOUT_FILENO, m_text.text(bytes, room));
  }

  void write_host(std::string_view text) override {
    std::string room;
    write_all(STDOUT_FILENO, m_text.host(text, room));
  }

  void report(std::string_view line) override {
    std::string text = "qorvet: ";
    text.append(m_text.error_line(line));
    text.push_back('\n');
    write_all(STDERR_FILENO, text);
  }

 private:
  console_text::StandardText m_text;  // UTF-8 under a UTF-8 locale
};

}  // namespace

Console& host_console() {
  static StdoutConsole console;
  return console;
}

}  // namespace qorvet
