#pragma once
// The system's words for a Windows error code, for the plain English lines
// of every program: English where the system has that text, else its own
// language, in Shift-JIS, without the final full stop and line end.

#include <windows.h>

#include <string>

#include "platform/code_page_win32.h"

namespace platform::win32 {

inline std::string system_error_text(DWORD error) {
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  wchar_t* text = nullptr;
  DWORD length = ::FormatMessageW(flags, nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                                  reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) {
    length =
        ::FormatMessageW(flags, nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  }
  std::wstring wide = length && text ? std::wstring(text, length) : std::wstring();
  if (text) ::LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.' ||
                           wide.back() == L' ')) {
    wide.pop_back();
  }
  const std::optional<std::string> message = sjis_from_wide(wide);
  if (!message || message->empty()) return "system error " + std::to_string(error);
  return *message;
}

}  // namespace platform::win32
