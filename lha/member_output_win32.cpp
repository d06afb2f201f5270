// MemberOutput's host part on Windows: every member goes through a named
// temporary file.

#include <io.h>
#include <sys/utime.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "lha/member_output.h"
#include "lha/member_output_host.h"
#include "platform/code_page_win32.h"

namespace lha {

void MemberOutput::allow_unnamed_files(bool) {}

bool MemberOutput::host_has_unnamed_files() { return false; }

namespace member_output_host {

int create_unnamed(const std::string&) { return k_no_unnamed_file; }

bool link_unnamed(int, const std::string&) {
  errno = ENOSYS;  // never called: there are no files without a name here
  return false;
}

long write_some(int fd, const unsigned char* bytes, std::size_t size) {
  constexpr std::size_t k_piece = 1u << 30;
  return ::_write(fd, bytes, static_cast<unsigned>(std::min(size, k_piece)));
}

void set_modification_time(int fd, std::uint32_t mtime) {
  __utimbuf64 times{static_cast<__time64_t>(mtime), static_cast<__time64_t>(mtime)};
  ::_futime64(fd, &times);
}

void remove_file(const std::string& path) {
  if (const auto wide = platform::win32::wide_from_sjis(path)) ::DeleteFileW(wide->c_str());
}

}  // namespace member_output_host
}  // namespace lha
