#pragma once
// vexlo's acceptance of the ISH header lines of a log, a policy over the
// format's header parser (ishformat/file_header.h): a line is accepted when
// it has a form that vexlo lists files for (the "!"-coded and the
// "#"-coded one, as ish reads both), the parser accepts it, its volume
// number is 0 or 1, and it repeats no header accepted before: the encoders
// write every header three times, and a file posted again anywhere in the
// log is the one file ish restores from all its copies, listed once at the
// first place it stood.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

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
  // The records of every header accepted (a log may hold thousands).
  std::set<std::pair<std::size_t, decltype(ish::HeaderLine::record)>> m_accepted;
};

}  // namespace vexlo
