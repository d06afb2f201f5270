#pragma once
// The programs' own lines (plain English, carried names in Shift-JIS or,
// from a UTF-8 system, in UTF-8, and the host's own text such as paths) as
// this host's console shows them: on a POSIX system whose locale's
// character set is UTF-8, in UTF-8 (what is UTF-8 already stays); elsewhere
// as they are (a Windows console shows Shift-JIS by its code page).

#include <string>
#include <string_view>

namespace platform {

// `text` for standard output or standard error. The locale is read once.
std::string host_text(std::string_view text);

}  // namespace platform
