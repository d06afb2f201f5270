#pragma once
// Where qorvet's text goes: every line, error messages included, is
// written to standard output; a reason that standard output does not give
// goes to standard error.

#include <string_view>

namespace qorvet {

class Console {
 public:
  virtual ~Console() = default;
  // Writes the bytes without any translation; where the locale's character
  // set is UTF-8, the Shift-JIS text goes out in UTF-8 (to a terminal, a
  // pipe or a file alike).
  virtual void write(std::string_view bytes) = 0;
  // Writes text of the host (a name as typed): where the locale's character
  // set is UTF-8, what is UTF-8 in it already stays as it is. Everywhere
  // else the same as write().
  virtual void write_host(std::string_view text) { write(text); }
  // One line of plain English on standard error, "qorvet: " in front, for a
  // trouble whose reason standard output does not give. Standard output
  // never changes for it. The line is text of the host, written as
  // write_host() writes.
  virtual void report(std::string_view line) = 0;
};

// Standard output and standard error of the process, unbuffered: nothing
// is left to flush when the program ends but a character cut in half,
// which shows as U+FFFD at the end.
Console& host_console();

}  // namespace qorvet
