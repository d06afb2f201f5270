#pragma once
// Where qorvet's text goes: every line, error messages included, is
// written to standard output byte for byte.

#include <string_view>

namespace qorvet {

class Console {
 public:
  virtual ~Console() = default;
  // Writes the bytes as they are, without any translation.
  virtual void write(std::string_view bytes) = 0;
};

// Standard output of the process, unbuffered: nothing is left to flush
// when the program ends.
Console& host_console();

}  // namespace qorvet
