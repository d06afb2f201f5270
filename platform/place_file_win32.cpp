#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/code_page_win32.h"
#include "platform/place_file.h"
#include "platform/system_error_win32.h"
#include "platform/unique_fd.h"
#include "platform/unique_fd_win32.h"

namespace platform {

namespace {

Placement failure(DWORD error_code, std::string& error) {
  error = "cannot put the file in place: " + win32::system_error_text(error_code);
  return Placement::failed;
}

bool is_taken(DWORD error_code) {
  return error_code == ERROR_ALREADY_EXISTS || error_code == ERROR_FILE_EXISTS;
}

}  // namespace

bool FilePlacer::placed_here(const std::string& target) const {
  const std::optional<std::wstring> wide = win32::wide_from_sjis(target);
  if (!wide) return false;
  const UniqueFd file = win32::own_handle(::CreateFileW(
      wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file.valid() || !::GetFileInformationByHandle(win32::handle_of(file), &info)) return false;
  const Identity id{
      info.dwVolumeSerialNumber,
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return std::find(m_placed.begin(), m_placed.end(), id) != m_placed.end();
}

void FilePlacer::remember(const std::string& target) {
  const std::optional<std::wstring> wide = win32::wide_from_sjis(target);
  if (!wide) return;
  const UniqueFd file = win32::own_handle(
      ::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (file.valid() && ::GetFileInformationByHandle(win32::handle_of(file), &info)) {
    m_placed.push_back(
        {info.dwVolumeSerialNumber,
         (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow});
  }
}

Placement FilePlacer::place(const std::string& temporary, const std::string& target,
                            std::string& error) {
  const std::optional<std::wstring> from = win32::wide_from_sjis(temporary);
  const std::optional<std::wstring> to = win32::wide_from_sjis(target);
  if (!from || !to) {
    error = "the name is no Shift-JIS file name";
    return Placement::failed;
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is
  // taken, also by a name that differs only in case; it never copies.
  if (m_existing == ExistingFiles::keep) {
    if (::MoveFileExW(from->c_str(), to->c_str(), 0)) return Placement::placed;
    const DWORD code = ::GetLastError();
    return is_taken(code) ? Placement::name_taken : failure(code, error);
  }
  if (placed_here(target)) return Placement::name_taken;
  // A link of the target's name is replaced, never what it points to.
  if (!::MoveFileExW(from->c_str(), to->c_str(), MOVEFILE_REPLACE_EXISTING))
    return failure(::GetLastError(), error);
  remember(target);
  return Placement::placed;
}

Placement FilePlacer::place_unnamed(const std::string&, const std::string&, std::string& error) {
  // This host makes no unnamed files: its writers use temporary names.
  error = "cannot put the file in place: no unnamed files on this host";
  return Placement::failed;
}

}  // namespace platform
