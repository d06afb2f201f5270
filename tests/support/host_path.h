#pragma once
// The path under which the host keeps a file that the programs name in
// Shift-JIS bytes: the bytes as they are on POSIX, their wide form on
// Windows (where a path made from bytes would take the system's ANSI code
// page instead). For tests that make or look for such files themselves.

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

std::filesystem::path host_path(std::string_view sjis_name);

// The name of the host's null device ("/dev/null", "NUL"): a device that
// every program can open, for the tests of what refuses devices.
std::string null_device();

}  // namespace test_support
