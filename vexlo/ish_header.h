#pragma once
// vexlo's acceptance of the ISH header lines of a log, a policy over the
// format's header parser (ishformat/file_header.h): a line is accepted when
// it has a form that vexlo lists files for (today the "!"-coded one), the
// parser accepts it, its volume number is 0 or 1, and it does not repeat
// the header accepted last (the encoders write every header three times).

#include <optional>
#include <string>
#include <string_view>

#include "ishformat/file_header.h"

namespace vexlo {

class IshHeaderDecoder {
 public:
  // The carried file's name when `line` is a new acceptable header line;
  // none for any other line, which leaves no trace.
  std::optional<std::string> decode_ish_header_line(std::string_view line);

  // The header accepted last; none before the first.
  const std::optional<ish::HeaderLine>& last_ish_header() const { return m_last; }

 private:
  std::optional<ish::HeaderLine> m_last;
};

}  // namespace vexlo
