// A stand-in for the programs vexlo starts on Windows ("lha" and configured
// commands), installed as NAME.exe. When STANDIN_DIR is set it:
//  - appends its command line, as Shift-JIS bytes, and a line feed to
//    STANDIN_DIR\calls.log;
//  - creates the files listed in STANDIN_DIR\NAME.touch (one a line);
//  - exits with the number in STANDIN_DIR\NAME.exit (0 without one).
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/code_page_win32.h"

namespace {

// The program's own name, lower case, without its directory and ".exe".
std::string own_name() {
  wchar_t path[MAX_PATH] = {};
  const DWORD len = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, len);
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  std::string ascii;
  for (const wchar_t c : name)
    ascii += static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
  return ascii;
}

}  // namespace

int main() {
  const char* dir_env = std::getenv("STANDIN_DIR");
  if (!dir_env) return 0;
  const std::string dir(dir_env);
  const std::string name = own_name();
  const std::optional<std::string> line = platform::win32::sjis_from_wide(::GetCommandLineW());
  std::ofstream(dir + "\\calls.log", std::ios::app | std::ios::binary)
      << (line ? *line : "?") << '\n';

  std::ifstream touch(dir + "\\" + name + ".touch", std::ios::binary);
  for (std::string path; std::getline(touch, path);) {
    const std::optional<std::wstring> wide = platform::win32::wide_from_sjis(path);
    if (!wide) continue;
    const HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  }
  std::ifstream codes(dir + "\\" + name + ".exit");
  int code = 0;
  codes >> code;
  return code;
}
