#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/code_page_win32.h"
#include "platform/system_error_win32.h"
#include "vexlo/host/input_copy.h"

namespace platform {

namespace {

std::wstring g_path;
// Held for the run: the file goes with its last handle, which the system
// closes however the process ends.
HANDLE g_file = INVALID_HANDLE_VALUE;

// Standard input to `file` up to its end; false on a failure.
bool copy_all(HANDLE file) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  char buffer[1 << 16];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(input, buffer, sizeof buffer, &got, nullptr)) {
      // A pipe whose writer is gone has simply ended.
      return ::GetLastError() == ERROR_BROKEN_PIPE;
    }
    if (got == 0) return true;
    DWORD wrote = 0;
    if (!::WriteFile(file, buffer, got, &wrote, nullptr) || wrote != got) return false;
  }
}

}  // namespace

Result<std::string> copy_standard_input() {
  if (!g_path.empty()) {
    return failure("standard input is already copied");
  }
  wchar_t directory[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, directory);
  if (length == 0 || length > MAX_PATH || ::GetTempFileNameW(directory, L"vxl", 0, name) == 0) {
    return failure("cannot create a file in the temporary directory: " +
                   win32::system_error_text(::GetLastError()));
  }
  g_path = name;
  static const bool registered = std::atexit(remove_input_copy) == 0;
  (void)registered;
  // Readers share the deletion (ish and vexlo open their logs so).
  const HANDLE file = ::CreateFileW(
      name, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  const bool copied = file != INVALID_HANDLE_VALUE && copy_all(file);
  const DWORD why = ::GetLastError();
  g_file = file;
  const std::optional<std::string> path = win32::sjis_from_wide(g_path);
  if (!copied || !path) {
    remove_input_copy();
    return failure("cannot copy standard input: " + win32::system_error_text(why));
  }
  return *path;
}

void remove_input_copy() {
  if (g_path.empty()) return;
  if (g_file != INVALID_HANDLE_VALUE) ::CloseHandle(g_file);
  g_file = INVALID_HANDLE_VALUE;
  ::DeleteFileW(g_path.c_str());
  g_path.clear();
}

// The copy is read by its name.
InputCopyShared::InputCopyShared() = default;
InputCopyShared::~InputCopyShared() = default;

}  // namespace platform
