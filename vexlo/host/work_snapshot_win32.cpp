#include <windows.h>

#include <memory>

#include "platform/code_page_win32.h"
#include "platform/unique_fd.h"
#include "platform/unique_fd_win32.h"
#include "vexlo/host/work_snapshot.h"

namespace platform {

namespace {

// A FILETIME-style count of 100-nanosecond steps, split like a POSIX time.
void split_time(LARGE_INTEGER steps, std::int64_t& seconds, std::int64_t& nanoseconds) {
  seconds = steps.QuadPart / 10'000'000;
  nanoseconds = (steps.QuadPart % 10'000'000) * 100;
}

// The stamp of the file at `wide`, never following a link; none when it is
// no regular file or cannot be asked.
std::optional<FileStamp> stamp_of(const std::wstring& wide) {
  const UniqueFd owner = win32::own_handle(::CreateFileW(
      wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!owner.valid()) return std::nullopt;
  const HANDLE file = win32::handle_of(owner);
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO times;
  if (!::GetFileInformationByHandle(file, &info) ||
      !::GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times)) {
    return std::nullopt;
  }
  const DWORD not_regular =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if (info.dwFileAttributes & not_regular) return std::nullopt;
  FileStamp stamp;
  stamp.identity = {
      info.dwVolumeSerialNumber,
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  split_time(times.LastWriteTime, stamp.modified_seconds, stamp.modified_nanoseconds);
  split_time(times.ChangeTime, stamp.changed_seconds, stamp.changed_nanoseconds);
  return stamp;
}

// The directory part of a path to which a name is appended.
std::optional<std::wstring> directory_base(const std::string& directory) {
  std::optional<std::wstring> base = win32::wide_from_sjis(directory);
  if (base && !base->empty() && base->back() != L'\\' && base->back() != L'/' &&
      base->back() != L':') {
    base->push_back(L'\\');
  }
  return base;
}

class Win32WorkFiles final : public WorkFiles {
 public:
  DirectoryListing list_regular_files(const std::string& directory) override {
    DirectoryListing listing;
    const std::optional<std::wstring> base = directory_base(directory);
    if (!base) return listing;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((*base + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return listing;
    const std::unique_ptr<void, BOOL (*)(HANDLE)> closer(search, &::FindClose);
    do {
      // A name with no Shift-JIS form can be no carried file's name.
      const std::optional<std::string> name = win32::sjis_from_wide(found.cFileName);
      if (!name) continue;
      if (const std::optional<FileStamp> stamp = stamp_of(*base + found.cFileName)) {
        listing.emplace(*name, *stamp);
      }
    } while (::FindNextFileW(search, &found));
    return listing;
  }

  std::optional<FileStamp> regular_file(const std::string& directory,
                                        const std::string& name) override {
    const std::optional<std::wstring> base = directory_base(directory);
    const std::optional<std::wstring> wide = win32::wide_from_sjis(name);
    if (!base || !wide || wide->empty() ||
        wide->find_first_of(std::wstring_view(L"\\/:*?\0", 6)) != std::wstring::npos) {
      return std::nullopt;
    }
    // The name as the directory holds it: a name that only reaches the
    // file (its short form, trailing dots or blanks dropped) is another name.
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((*base + *wide).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    ::FindClose(search);
    if (::CompareStringOrdinal(found.cFileName, -1, wide->c_str(), -1, TRUE) != CSTR_EQUAL) {
      return std::nullopt;
    }
    return stamp_of(*base + found.cFileName);
  }

  std::optional<FileIdentity> identity(const std::string& path) override {
    return identity_of(path, true);
  }

  std::string_view directory_separators() const override { return "\\:"; }
  bool names_fold_case() const override { return true; }
};

}  // namespace

WorkFiles& host_work_files() {
  static Win32WorkFiles files;
  return files;
}

}  // namespace platform
