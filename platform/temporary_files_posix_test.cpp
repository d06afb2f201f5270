// The temporary-file table and its signal handler, in child processes: a
// fatal signal removes what is entered and then ends the process by that
// signal; what was taken out, or never entered, stays.
#include "platform/temporary_files_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/scratch_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class TemporaryFiles : public ::testing::Test {
 protected:
  // Runs `body` in a child process with the handler installed; its wait status.
  int in_child(const std::function<void(int dir)>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (const int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
      body(::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY));
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  static void make(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) ::_exit(3);
    ::close(fd);
  }

  test_support::ScratchDirectory m_scratch{"ish-temporaries"};
  fs::path m_dir = m_scratch.path();
};

TEST_F(TemporaryFiles, AFatalSignalRemovesWhatIsEnteredAndEndsByThatSignal) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    const int status = in_child([signal_number](int dir) {
      remove_temporaries_on_signals();
      TemporaryEntry a;
      TemporaryEntry b;
      TemporaryEntry c;
      if (!a.enter(dir, ".ish-1-0.tmp") || !b.enter(dir, ".ish-1-1.tmp") ||
          !c.enter(dir, ".ish-1-2.tmp"))
        ::_exit(4);
      make(dir, ".ish-1-0.tmp");
      make(dir, ".ish-1-1.tmp");
      make(dir, ".ish-1-2.tmp");
      make(dir, "kept");
      b.forget();  // renamed into place, say: no longer ours to remove
      ::raise(signal_number);
      ::_exit(5);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number << " status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_FALSE(fs::exists(m_dir / ".ish-1-0.tmp")) << signal_number;
    EXPECT_TRUE(fs::exists(m_dir / ".ish-1-1.tmp")) << signal_number;
    EXPECT_FALSE(fs::exists(m_dir / ".ish-1-2.tmp")) << signal_number;
    EXPECT_TRUE(fs::exists(m_dir / "kept")) << signal_number;
    fs::remove(m_dir / ".ish-1-1.tmp");
    fs::remove(m_dir / "kept");
  }
}

TEST_F(TemporaryFiles, AnIgnoredSignalStaysIgnoredAndAFileSizeLimitIsNoSignal) {
  const int status = in_child([](int dir) {
    ::signal(SIGHUP, SIG_IGN);  // as under nohup
    remove_temporaries_on_signals();
    TemporaryEntry entry;
    if (!entry.enter(dir, ".ish-2-0.tmp")) ::_exit(4);
    make(dir, ".ish-2-0.tmp");
    ::raise(SIGHUP);
    ::raise(SIGXFSZ);
    ::_exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(m_dir / ".ish-2-0.tmp"));
}

TEST_F(TemporaryFiles, TheTableIsFixedAndItsEntriesAreReused) {
  const int status = in_child([](int dir) {
    // Fill the table; one more does not fit, one taken out makes room.
    static TemporaryEntry entries[k_temporary_entries];
    for (std::size_t i = 0; i < k_temporary_entries; ++i) {
      const std::string name = ".ish-3-" + std::to_string(i) + ".tmp";
      if (!entries[i].enter(dir, name.c_str())) ::_exit(10);
    }
    TemporaryEntry extra;
    if (extra.enter(dir, ".ish-3-x.tmp")) ::_exit(11);
    entries[7].forget();
    if (!extra.enter(dir, ".ish-3-x.tmp")) ::_exit(12);
    TemporaryEntry long_name;
    entries[8].forget();
    if (long_name.enter(dir, std::string(100, 'a').c_str())) ::_exit(13);
    ::_exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace platform
