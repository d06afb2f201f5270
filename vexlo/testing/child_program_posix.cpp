#include <system_error>

#include "vexlo/testing/child_program.h"

extern char** environ;

namespace vexlo::testing {

Strings own_arguments() { return split_at_nul(read_file("/proc/self/cmdline")); }

std::string own_environment() {
  std::string bytes;
  for (char** entry = environ; *entry; ++entry) {
    bytes += *entry;
    bytes += '\0';
  }
  return bytes;
}

bool place_own_binary(const std::filesystem::path& at) {
  std::error_code error;
  std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), at, error);
  return !error;
}

}  // namespace vexlo::testing
