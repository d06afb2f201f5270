// A mapped log that becomes shorter while it is read, in child processes:
// the read goes on over zero bytes and the input says it was cut short; a
// fault outside every log removes the temporary files and ends the
// process by SIGBUS, as before.
#include "ish/mapped_input_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ish/host.h"
#include "platform/temporary_files_posix.h"
#include "tests/support/scratch_directory.h"

namespace ish {
namespace {

namespace fs = std::filesystem;

class MappedInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    m_page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::ofstream(m_dir / "log", std::ios::binary) << std::string(4 * m_page, 'x');
  }

  // Runs `body` in a child process; its wait status. `body` returns the
  // exit status.
  static int in_child(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  test_support::ScratchDirectory m_scratch{"ish-mapped"};
  fs::path m_dir = m_scratch.path();
  std::size_t m_page = 4096;
};

TEST_F(MappedInputs, ALogCutShortReadsZerosAndSaysSo) {
  const int status = in_child([this] {
    const auto host = make_system_host();
    std::string error;
    const auto input = host->read_input((m_dir / "log").string(), error);
    if (!input || input->cut_short()) return 10;
    const auto bytes = input->bytes();
    ::truncate((m_dir / "log").c_str(), static_cast<off_t>(m_page + 10));
    const volatile unsigned char* data = bytes.data();
    const unsigned char kept = data[m_page + 9];
    const unsigned char lost = data[3 * m_page + 1];
    const unsigned char also_lost = data[2 * m_page];
    if (kept != 'x' || lost != 0 || also_lost != 0) return 11;
    return input->cut_short() ? 0 : 12;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(MappedInputs, AFaultElsewhereRemovesTheTemporariesAndEndsByTheSignal) {
  const int status = in_child([this] {
    make_system_host();
    const int dir = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY);
    platform::TemporaryEntry entry;
    entry.enter(dir, "temporary");
    ::close(::openat(dir, "temporary", O_CREAT | O_WRONLY, 0600));
    // A mapping of ish's own that is no log.
    const int fd = ::open((m_dir / "log").c_str(), O_RDONLY);
    void* address = ::mmap(nullptr, 4 * m_page, PROT_READ, MAP_PRIVATE, fd, 0);
    ::truncate((m_dir / "log").c_str(), 0);
    return static_cast<const volatile unsigned char*>(address)[m_page];
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) << "status " << status;
  EXPECT_FALSE(fs::exists(m_dir / "temporary"));
}

}  // namespace
}  // namespace ish
