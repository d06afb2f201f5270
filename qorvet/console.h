#pragma once
// Where qorvet's text goes: every line, error messages included, is
// written to standard output; a reason that standard output does not give
// goes to standard error.

#include <string_view>

namespace qorvet {

class Console {
 public:
  virtual ~Console() = default;
  // Writes the bytes without any translation; on a terminal that shows
  // UTF-8 the Shift-JIS text is shown in UTF-8.
  virtual void write(std::string_view bytes) = 0;
  // One line of plain English on standard error, "qorvet: " in front, for a
  // trouble whose reason standard output does not give. Standard output
  // never changes for it.
  virtual void report(std::string_view line) = 0;
};

// Standard output and standard error of the process, unbuffered: nothing
// is left to flush when the program ends but a character cut in half,
// which shows as U+FFFD at the end.
Console& host_console();

}  // namespace qorvet
