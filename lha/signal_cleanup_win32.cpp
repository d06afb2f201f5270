#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cwchar>

#include "lha/signal_cleanup.h"
#include "platform/code_page_win32.h"

namespace lha {
namespace {

// Read by the console handler, which runs on a thread of its own: a fixed
// buffer and a flag that says it holds a whole name.
wchar_t g_temp_path[32768];
std::atomic<bool> g_temp_registered{false};

// Ctrl-C, Ctrl-Break, the console closing, the user logging off: the
// half-written member goes, then the default handler ends the process.
BOOL WINAPI remove_temp(DWORD) {
  if (g_temp_registered.exchange(false)) ::DeleteFileW(g_temp_path);
  return FALSE;
}

// Fills the six "X" at the end of `path` with letters and digits.
void fill_unique_part(std::string& path) {
  static constexpr char k_digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t state = 0;
  if (state == 0) {
    state = (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32 ^ ::GetTickCount64() ^
             reinterpret_cast<std::uintptr_t>(&path)) |
            1;
  }
  for (std::size_t i = path.size() - 6; i < path.size(); ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Lower case only: names differ without regard to case here.
    path[i] = k_digits[state % (sizeof k_digits - 1)];
  }
}

}  // namespace

void install_signal_cleanup() { ::SetConsoleCtrlHandler(remove_temp, TRUE); }

int create_registered_temp_file(const std::string& pattern, std::string& path) {
  if (pattern.size() < 6) {
    errno = EINVAL;
    return -1;
  }
  constexpr int k_tries = 100;
  std::string name = pattern;
  for (int i = 0; i < k_tries; ++i) {
    fill_unique_part(name);
    const auto wide = platform::win32::wide_from_sjis(name);
    if (!wide || wide->size() >= std::size(g_temp_path)) {
      errno = EINVAL;
      return -1;
    }
    // Created exclusively: never an existing file, never through a link.
    const int fd =
        ::_wopen(wide->c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      g_temp_registered = false;
      std::wmemcpy(g_temp_path, wide->c_str(), wide->size() + 1);
      g_temp_registered = true;
      path = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

void forget_temp_file() { g_temp_registered = false; }

}  // namespace lha
