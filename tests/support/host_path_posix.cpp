#include <string>

#include "tests/support/host_path.h"

namespace test_support {

std::filesystem::path host_path(std::string_view sjis_name) { return std::string(sjis_name); }

}  // namespace test_support
