#include <string>

#include "platform/code_page_win32.h"
#include "tests/support/host_path.h"

namespace test_support {

// Bytes that are no Shift-JIS have no wide form: the path is then one that
// names nothing the programs could make.
std::filesystem::path host_path(std::string_view sjis_name) {
  return platform::win32::wide_from_sjis(sjis_name).value_or(L"<no Shift-JIS name>");
}

std::string null_device() { return "NUL"; }

}  // namespace test_support
