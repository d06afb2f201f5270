#include "vexlo/testing/child_program.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/path_rules.h"

namespace vexlo::testing {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

Strings split_at_nul(const std::string& bytes) {
  Strings items;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find('\0', pos);
    items.push_back(bytes.substr(pos, end - pos));
    pos = end == std::string::npos ? bytes.size() : end + 1;
  }
  return items;
}

std::string ChildProgramTest::path_list(const Strings& directories) {
  std::string list;
  for (const std::string& dir : directories) {
    if (!list.empty()) list += platform::host_path_rules().list_separator;
    list += dir;
  }
  return list;
}

std::string ChildProgramTest::in_directory(const std::string& dir, const std::string& name) {
  return dir + platform::host_path_rules().directory_separator + name;
}

namespace {

[[noreturn]] void child_main(const char* dir) {
  const Strings argv = own_arguments();
  std::string recorded;
  for (const std::string& arg : argv) recorded += arg + '\0';
  write_file(fs::path(dir) / "argv", recorded);
  write_file(fs::path(dir) / "env", own_environment());
  const std::string order = argv.size() > 1 ? argv[1] : "";
  // Codes beyond 8 bits stand for an end by an exception or Ctrl-C on
  // Windows.
  if (order.rfind("exit=", 0) == 0) {
    std::_Exit(static_cast<int>(std::strtoul(order.c_str() + 5, nullptr, 10)));
  }
  if (order.rfind("signal=", 0) == 0) {
    std::raise(std::atoi(order.c_str() + 7));
    std::_Exit(99);
  }
  std::_Exit(0);
}

[[maybe_unused]] const bool k_child_checked = [] {
  if (const char* dir = std::getenv(k_child_dir)) child_main(dir);
  return true;
}();

}  // namespace
}  // namespace vexlo::testing
