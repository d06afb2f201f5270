// ish and lha writing a file while another program keeps changing what
// stands under its name: nothing, a file of someone else's, a symbolic link
// to a file outside. Whatever the moment, what that program put there is
// never replaced, and the link is never written through.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "lzh/testing/lzh_builder.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/stderr_capture.h"

namespace e2e {
namespace {

// Swaps `target` between absent, a hard link of `planted` and a symbolic
// link to `outside` until stopped; counts the times something it put there
// was found replaced or gone when it took it away again.
class Swapper {
 public:
  Swapper(fs::path target, fs::path planted, fs::path outside)
      : m_target(std::move(target)),
        m_grave(m_target.string() + ".taken"),
        m_planted(std::move(planted)),
        m_outside(std::move(outside)) {
    struct stat st {};
    ::stat(m_planted.c_str(), &st);
    m_planted_inode = st.st_ino;
    m_thread = std::thread([this] { loop(); });
  }
  ~Swapper() { stop(); }

  void stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  int violations() const { return m_violations; }
  int planted() const { return m_times; }

 private:
  // Whatever stands under the name goes (it may be the program's own file).
  void clear() {
    if (::rename(m_target.c_str(), m_grave.c_str()) == 0) ::unlink(m_grave.c_str());
  }

  // Takes away what it planted (a link when `link`): a violation when
  // something else stands there, or nothing.
  void take_back(bool link) {
    if (::rename(m_target.c_str(), m_grave.c_str()) != 0) {
      ++m_violations;  // gone: removed by someone
      return;
    }
    struct stat st {};
    bool same = ::lstat(m_grave.c_str(), &st) == 0;
    if (link) {
      char text[4096];
      const ssize_t n = ::readlink(m_grave.c_str(), text, sizeof text);
      same = same && S_ISLNK(st.st_mode) && n > 0 &&
             std::string(text, static_cast<std::size_t>(n)) == m_outside.string();
    } else {
      same = same && S_ISREG(st.st_mode) && st.st_ino == m_planted_inode;
    }
    if (!same) ++m_violations;
    ::unlink(m_grave.c_str());
  }

  void loop() {
    for (unsigned step = 0; !m_stop; ++step) {
      clear();
      std::this_thread::yield();
      const bool link = step % 2 == 1;
      const int made = link ? ::symlink(m_outside.c_str(), m_target.c_str())
                            : ::link(m_planted.c_str(), m_target.c_str());
      if (made != 0) continue;  // the program's file came first
      ++m_times;
      for (int spin = 0; spin < 200; ++spin) std::this_thread::yield();
      take_back(link);
    }
    clear();
  }

  fs::path m_target;
  fs::path m_grave;
  fs::path m_planted;
  fs::path m_outside;
  ino_t m_planted_inode = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_violations{0};
  std::atomic<int> m_times{0};
  std::thread m_thread;
};

// Names in `dir` that a program left on its way (temporary files).
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".ish-", 0) == 0 || name.rfind(".lha-part-", 0) == 0) out.push_back(name);
  }
  return out;
}

TEST(RaceE2e, NothingPutUnderTheNameMeanwhileIsReplacedOrFollowed) {
  TempDir temp;
  fs::create_directories(temp.path() / "src");
  fs::create_directories(temp.path() / "work");
  temp.write("outside.txt", "outside, never written\n");
  temp.write("planted.txt", "someone else's file\n");
  temp.write("src/TARGET.TXT", std::string(40000, 'd'));
  const ProcessResult encoded =
      run({bin("ish"), "-e", "jis7", "TARGET.TXT"}, {temp.path() / "src", "", {}});
  ASSERT_EQ(encoded.status, 0);
  temp.write("log.txt", encoded.out);
  temp.write("a.lzh",
             lzh_build::archive({{.name = "TARGET.TXT", .data = std::string(40000, 'm')}}));

  const std::vector<std::vector<std::string>> commands = {
      {bin("ish"), "-d", "work", "log.txt"},
      {bin("ish"), "log.txt", "/m", "work/"},
      {bin("lha"), "e", "a.lzh", "work/"},
  };
  int kept = 0;
  {
    Swapper swapper(temp.path() / "work/TARGET.TXT", temp.path() / "planted.txt",
                    temp.path() / "outside.txt");
    for (int round = 0; round < 40; ++round) {
      for (const auto& argv : commands) {
        const StreamsResult r = run_keeping_stderr(argv, {temp.path(), "", {}});
        EXPECT_TRUE(r.status == 0 || r.status == 1) << argv[0] << ": status " << r.status;
        if (r.status == 1) {
          ++kept;
          EXPECT_NE(r.err.find("TARGET.TXT is already in work/ and was kept"), std::string::npos)
              << r.err;
        }
      }
    }
    swapper.stop();
    EXPECT_EQ(swapper.violations(), 0) << "of " << swapper.planted() << " planted";
    EXPECT_GT(swapper.planted(), 0);
  }
  EXPECT_GT(kept, 0) << "no run met a taken name";
  EXPECT_EQ(read_file(temp.path() / "outside.txt"), "outside, never written\n");
  EXPECT_EQ(read_file(temp.path() / "planted.txt"), "someone else's file\n");
  EXPECT_EQ(leftovers(temp.path() / "work"), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
