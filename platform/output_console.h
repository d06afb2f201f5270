#pragma once
// Where a program's text goes, for every program that writes to a
// console: standard output for its text, standard error for a trouble
// whose reason standard output does not give. Each program's host console
// implements it (qorvet's writes at once; vexlo's adds the keyboard, the
// terminal and its programs, see vexlo/host/console.h), and passes its own
// name for the lines on standard error.

#include <string_view>

namespace platform {

class OutputConsole {
 public:
  virtual ~OutputConsole() = default;

  // Writes the bytes (no newline translation). Where the locale's
  // character set is UTF-8 the Shift-JIS text goes out in UTF-8 (to a
  // terminal, a pipe or a file alike); everywhere else the bytes go out as
  // they are.
  virtual void write(std::string_view bytes) = 0;
  // Writes text of the host (a path or a name as typed or found on the
  // system): where the locale's character set is UTF-8, what is UTF-8 in it
  // already stays as it is. Everywhere else the same as write().
  virtual void write_host(std::string_view text) { write(text); }
  // One line of plain English on standard error, the program's name and
  // ": " in front, for a trouble whose reason standard output does not
  // give. Standard output never changes for it. The line is text of the
  // host, written as write_host() writes.
  virtual void report(std::string_view line) = 0;
};

}  // namespace platform
