#pragma once
// A directory of one test's own: made new and empty under the host's
// directory for temporary files, under a name that no other test of this
// process or of another one running at the same time takes, and removed
// with everything in it when the test is done. The same on every host.
// Beside it, the reading back of what a test wrote there.

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

class ScratchDirectory {
 public:
  // Makes `<temporary directory>/<prefix>-<unique part>`. Throws
  // std::filesystem::filesystem_error when no directory can be made there,
  // which fails the test that wanted it with the host's reason.
  explicit ScratchDirectory(std::string_view prefix = "vexlo-test");
  // Removes the directory and everything in it; what the host refuses to
  // remove is left behind.
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  // Creates the file `relative` (and its directories) with `bytes`.
  std::filesystem::path write(const std::string& relative, const std::string& bytes) const;

 private:
  std::filesystem::path m_path;
};

// The bytes of the file at `path`; empty where it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace test_support
