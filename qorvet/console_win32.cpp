// Standard output on Windows: the bytes go out at once, converted from
// Shift-JIS when standard output is a console.

#include <windows.h>

#include <string>

#include "platform/code_page_win32.h"
#include "qorvet/console.h"

// Arguments are taken as they are, never expanded as wildcards.
extern "C" int _dowildcard;
int _dowildcard = 0;

namespace qorvet {

namespace {

class StdoutConsole final : public Console {
 public:
  // Output that cannot be written is dropped; the exit status still tells
  // the result.
  void write(std::string_view bytes) override { m_out.write(bytes); }
  void report(std::string_view line) override {
    std::string text = "qorvet: ";
    text.append(line);
    text.append("\r\n");
    m_err.write(text);
  }

 private:
  platform::win32::StandardStream m_out{STD_OUTPUT_HANDLE};
  platform::win32::StandardStream m_err{STD_ERROR_HANDLE};
};

}  // namespace

Console& host_console() {
  static StdoutConsole console;
  return console;
}

}  // namespace qorvet
