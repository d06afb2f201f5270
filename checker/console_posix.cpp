// Standard output on a POSIX host: the bytes go to descriptor 1 at once.

#include <unistd.h>

#include <cerrno>

#include "checker/console.h"

namespace qorvet {

namespace {

class StdoutConsole final : public Console {
 public:
  void write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t done = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (done < 0 && errno == EINTR) continue;
      // Output that cannot be written is dropped; the exit status still
      // tells the result.
      if (done <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(done));
    }
  }
};

}  // namespace

Console& host_console() {
  static StdoutConsole console;
  return console;
}

}  // namespace qorvet
