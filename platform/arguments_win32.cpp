#include <windows.h>
// Kept after windows.h, which it needs.
#include <shellapi.h>

#include <memory>

#include "platform/arguments.h"
#include "platform/code_page_win32.h"

namespace platform {

namespace {

struct LocalFreeDeleter {
  void operator()(LPWSTR* block) const { ::LocalFree(block); }
};

// Shift-JIS bytes of wide text, with '?' for every character that has no
// Shift-JIS form (never a look-alike character, which could turn into a
// separator or a quote); no file on Windows can have such a name.
std::string sjis_replacing(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int count = ::WideCharToMultiByte(win32::k_code_page, WC_NO_BEST_FIT_CHARS, wide.data(),
                                          size, nullptr, 0, "?", nullptr);
  if (count <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(count), '\0');
  ::WideCharToMultiByte(win32::k_code_page, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(),
                        count, "?", nullptr);
  return bytes;
}

std::vector<std::string> ansi_arguments(int argc, char** argv) {
  if (argc <= 0 || argv == nullptr) return {};
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalFreeDeleter> wide(
      ::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!wide || count <= 0) return ansi_arguments(argc, argv);
  // The ANSI entries stand for the ones with no Shift-JIS form only when
  // they were split the same way; otherwise an entry could be another one.
  const bool same_split = argv != nullptr && argc == count;
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::wstring_view entry(wide.get()[i]);
    if (std::optional<std::string> bytes = win32::sjis_from_wide(entry)) {
      args.push_back(std::move(*bytes));
    } else if (same_split) {
      args.emplace_back(argv[i]);
    } else {
      args.push_back(sjis_replacing(entry));
    }
  }
  return args;
}

std::optional<std::string> environment_value(const char* name) {
  const std::optional<std::wstring> wide_name = win32::wide_from_sjis(name);
  if (!wide_name) return std::nullopt;
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD size = static_cast<DWORD>(value.size());
    const DWORD len = ::GetEnvironmentVariableW(wide_name->c_str(), value.data(), size);
    if (len == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (len < size) {
      value.resize(len);
      break;
    }
    // Too small: `len` is the size needed, with its terminating NUL.
    value.resize(len);
  }
  // Characters with no Shift-JIS form become '?': a PATH entry holding one
  // then names no directory, where a look-alike could name another one.
  return sjis_replacing(value);
}

}  // namespace platform
