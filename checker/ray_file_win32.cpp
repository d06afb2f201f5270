// Ray files on Windows: opened by their wide names, read as raw bytes.

#include <windows.h>

#include "checker/ray_file.h"
#include "opener/platform/code_page_win32.h"

namespace qorvet {

namespace {

class HandleRaySource final : public RaySource {
 public:
  explicit HandleRaySource(HANDLE file) : m_file(file) {}
  ~HandleRaySource() override { ::CloseHandle(m_file); }
  HandleRaySource(const HandleRaySource&) = delete;
  HandleRaySource& operator=(const HandleRaySource&) = delete;

  std::size_t read(std::span<unsigned char> into) override {
    DWORD got = 0;
    const DWORD size = into.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(into.size());
    // A read error ends the file where it stands; the lister reports a
    // file that ends early.
    if (!::ReadFile(m_file, into.data(), size, &got, nullptr)) return 0;
    return got;
  }

 private:
  HANDLE m_file;
};

class HostRayFiles final : public RayFiles {
 public:
  std::unique_ptr<RaySource> open(const std::string& name) override {
    const std::optional<std::wstring> wide = vexlo::win32::wide_from_sjis(name);
    if (!wide || wide->empty()) return nullptr;
    // A directory does not open without backup semantics.
    HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    try {
      return std::make_unique<HandleRaySource>(file);
    } catch (...) {
      ::CloseHandle(file);
      throw;
    }
  }
};

}  // namespace

RayFiles& host_ray_files() {
  static HostRayFiles files;
  return files;
}

}  // namespace qorvet
