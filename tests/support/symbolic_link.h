#pragma once
// Symbolic links for the tests that check a link is never followed: made
// where the host makes them. The Windows build makes none (its standard
// library has no call for them), so there those checks are left out and
// the rest of each test still runs.

#include <filesystem>
#include <system_error>

namespace test_support {

// Makes `link` a symbolic link to `target`; false when the host makes none.
inline bool make_symbolic_link(const std::filesystem::path& target,
                               const std::filesystem::path& link) {
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  return !error;
}

}  // namespace test_support
