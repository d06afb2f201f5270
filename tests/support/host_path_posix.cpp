#include <string>

#include "tests/support/host_path.h"

namespace test_support {

std::filesystem::path host_path(std::string_view sjis_name) { return std::string(sjis_name); }

std::string null_device() { return "/dev/null"; }

}  // namespace test_support
