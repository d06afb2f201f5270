#include <windows.h>

#include <memory>
#include <system_error>

#include "platform/arguments.h"
#include "platform/code_page_win32.h"
#include "vexlo/testing/child_program.h"

namespace vexlo::testing {

Strings own_arguments() { return platform::program_arguments(0, nullptr); }

std::string own_environment() {
  const std::unique_ptr<wchar_t, BOOL (*)(LPWCH)> block(::GetEnvironmentStringsW(),
                                                        &::FreeEnvironmentStringsW);
  std::string bytes;
  for (const wchar_t* entry = block.get(); entry && *entry; entry += std::wcslen(entry) + 1) {
    bytes += platform::win32::sjis_from_wide(entry).value_or("?");
    bytes += '\0';
  }
  return bytes;
}

// Windows starts a program under any name, so a copy does.
bool place_own_binary(const std::filesystem::path& at) {
  wchar_t own[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return false;
  std::error_code error;
  std::filesystem::copy_file(own, at, error);
  return !error;
}

}  // namespace vexlo::testing
