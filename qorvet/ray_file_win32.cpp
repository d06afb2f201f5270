// Ray files on Windows: opened by their wide names, read as raw bytes.

#include <windows.h>

#include <string>
#include <utility>

#include "platform/code_page_win32.h"
#include "platform/system_error_win32.h"
#include "platform/unique_fd.h"
#include "platform/unique_fd_win32.h"
#include "qorvet/ray_file.h"

namespace qorvet {

namespace {

class HandleRaySource final : public RaySource {
 public:
  explicit HandleRaySource(platform::UniqueFd file) : m_file(std::move(file)) {}

  std::size_t read(std::span<unsigned char> into) override {
    DWORD got = 0;
    const DWORD size = into.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(into.size());
    // A read error ends the file where it stands; the lister reports a
    // file that ends early.
    if (!::ReadFile(platform::win32::handle_of(m_file), into.data(), size, &got, nullptr)) return 0;
    return got;
  }

 private:
  platform::UniqueFd m_file;
};

class HostRayFiles final : public RayFiles {
 public:
  std::unique_ptr<RaySource> open(const std::string& name, std::string& why) override {
    const std::optional<std::wstring> wide = platform::win32::wide_from_sjis(name);
    if (!wide || wide->empty()) {
      why = "not a name this system can open";
      return nullptr;
    }
    // A directory does not open without backup semantics.
    HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      // The same words as on POSIX for the two common cases.
      const DWORD error = ::GetLastError();
      const DWORD attributes = ::GetFileAttributesW(wide->c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        why = "it is a directory";
      } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        why = "No such file or directory";
      } else {
        why = platform::win32::system_error_text(error);
      }
      return nullptr;
    }
    platform::UniqueFd owned = platform::win32::own_handle(file);
    if (!owned.valid()) {
      why = "no descriptor left for it";
      return nullptr;
    }
    return std::make_unique<HandleRaySource>(std::move(owned));
  }
};

}  // namespace

RayFiles& host_ray_files() {
  static HostRayFiles files;
  return files;
}

}  // namespace qorvet
