#pragma once
// Shift-JIS (code page 932) and the wide characters of the Windows
// functions: the run keeps its text as Shift-JIS bytes and converts it only
// at the edge, for file names and for a console.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

inline constexpr UINT k_code_page = 932;

// The wide form of Shift-JIS bytes; none when they are not valid Shift-JIS
// (a file name must never turn into another name) or hold a NUL.
inline std::optional<std::wstring> wide_from_sjis(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int count =
      ::MultiByteToWideChar(k_code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (count <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  ::MultiByteToWideChar(k_code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), count);
  return wide;
}

// The wide form of text for the screen: bytes that are not Shift-JIS show
// as the code page's replacement character.
inline std::wstring wide_for_display(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int count = ::MultiByteToWideChar(k_code_page, 0, bytes.data(), size, nullptr, 0);
  if (count <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  ::MultiByteToWideChar(k_code_page, 0, bytes.data(), size, wide.data(), count);
  return wide;
}

// Shift-JIS bytes of wide text; none when a character has no Shift-JIS form.
inline std::optional<std::string> sjis_from_wide(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  BOOL lost = FALSE;
  const int count = ::WideCharToMultiByte(k_code_page, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                                          nullptr, 0, nullptr, &lost);
  if (count <= 0 || lost) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(count), '\0');
  ::WideCharToMultiByte(k_code_page, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), count,
                        nullptr, nullptr);
  return bytes;
}

// True when `handle` is a console screen buffer or console input.
inline bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetConsoleMode(handle, &mode) != 0;
}

// Writes all bytes to a file or pipe; false when the handle refuses them.
inline bool write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD wrote = 0;
    const DWORD size = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    if (!::WriteFile(handle, bytes.data(), size, &wrote, nullptr) || wrote == 0) return false;
    bytes.remove_prefix(wrote);
  }
  return true;
}

// Shift-JIS text written to a console as wide characters, so that it reads
// right whatever the console's code page; a two-byte character split
// between two writes is held back until its second byte comes.
class ConsoleText {
 public:
  bool write(HANDLE console, std::string_view bytes) {
    std::string text;
    text.swap(m_lead);
    text.append(bytes);
    std::size_t whole = 0;
    while (whole < text.size()) {
      const bool lead = ::IsDBCSLeadByteEx(k_code_page, static_cast<BYTE>(text[whole])) != 0;
      if (lead && whole + 1 == text.size()) break;
      whole += lead ? 2 : 1;
    }
    m_lead = text.substr(whole);
    std::wstring wide = wide_for_display(std::string_view(text).substr(0, whole));
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      DWORD wrote = 0;
      const DWORD size = rest.size() > 0x4000 ? 0x4000 : static_cast<DWORD>(rest.size());
      if (!::WriteConsoleW(console, rest.data(), size, &wrote, nullptr) || wrote == 0) return false;
      rest.remove_prefix(wrote);
    }
    return true;
  }

 private:
  std::string m_lead;  // a lead byte whose trail byte has not come yet
};

// Writes to standard output or error: converted on a console, the bytes
// themselves into a file or a pipe.
class StandardStream {
 public:
  explicit StandardStream(DWORD which)
      : m_handle(::GetStdHandle(which)), m_console(is_console(m_handle)) {}
  bool write(std::string_view bytes) {
    if (m_handle == nullptr || m_handle == INVALID_HANDLE_VALUE) return false;
    return m_console ? m_text.write(m_handle, bytes) : write_all(m_handle, bytes);
  }
  bool on_console() const { return m_console; }

 private:
  HANDLE m_handle;
  bool m_console;
  ConsoleText m_text;
};

}  // namespace platform::win32
