// The ish program on files larger than it keeps in memory: their bytes go
// through temporary files in the output directory, which are renamed into
// place once verified and never left behind.

#include <gtest/gtest.h>

#include <set>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::TempDir;

e2e::ProcessResult ish(const std::vector<std::string>& args, const fs::path& cwd,
                       std::vector<std::string> env = {}) {
  return e2e::run_built("ish", args,
                        {.cwd = cwd, .input = {}, .env = std::move(env), .close_stdin = false});
}

std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

std::string large_data(std::size_t size, unsigned seed) {
  std::string data(size, '\0');
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 32);
  }
  return data;
}

TEST(IshLargeE2e, LargeFilesAndVolumesComeBackWithAnyThreadCount) {
  TempDir temp;
  const std::string big = large_data(9 << 20, 1);
  const std::string set = large_data(7 << 20, 2);
  temp.write("in/big.bin", big);
  temp.write("in/set.lzh", set);
  auto encoded = ish({"-e", "nonkana", "in/big.bin"}, temp.path());
  ASSERT_EQ(encoded.status, 0);
  temp.write("big.log", encoded.out);
  const auto volumes = ish({"-e", "jis8", "-v", "60000", "in/set.lzh"}, temp.path());
  ASSERT_EQ(volumes.status, 0);
  ASSERT_EQ(volumes.out, "in/set.i01\nin/set.i02\n");
  for (const std::string threads : {"1", "3", ""}) {
    const fs::path out = temp.path() / ("out" + threads);
    fs::create_directory(out);
    const auto decoded = ish({"-d", out.filename(), "in/set.i02", "big.log", "in/set.i01"},
                             temp.path(), {"ISH_THREADS=" + threads});
    EXPECT_EQ(decoded.status, 0) << threads;
    EXPECT_EQ(decoded.out, "set.lzh 7340032 ok\nbig.bin 9437184 ok\n") << threads;
    EXPECT_EQ(listing(out), (std::set<std::string>{"big.bin", "set.lzh"})) << threads;
    EXPECT_TRUE(e2e::read_file(out / "big.bin") == big) << threads;
    EXPECT_TRUE(e2e::read_file(out / "set.lzh") == set) << threads;
  }
}

// A log over a few hundred KB whose second file's one header is glued to
// the end of the first file's last data line (a clean line as it stands):
// both files come back, with one thread and with several.
TEST(IshLargeE2e, AHeaderGluedToADataLineIsFoundWithAnyThreadCount) {
  TempDir temp;
  const std::string first = large_data(600000, 4);
  const std::string second = large_data(3000, 5);
  temp.write("first.bin", first);
  temp.write("second.bin", second);
  const auto cut = [](const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  };
  auto large = cut(ish({"-e", "jis7", "first.bin"}, temp.path()).out);
  const auto small = cut(ish({"-e", "jis7", "second.bin"}, temp.path()).out);
  // The first file's trailer goes; its last data line gets the second's
  // header, whose other copies go.
  while (!large.empty() && large.back().find(' ') != std::string::npos) large.pop_back();
  std::string log;
  bool glued = false;
  for (const std::string& line : large) log += line + "\n";
  for (const std::string& line : small) {
    if (line.starts_with("!")) {
      if (!glued) log.insert(log.size() - 1, line);
      glued = true;
      continue;
    }
    if (glued) log += line + "\n";
  }
  temp.write("glued.log", log);
  for (const std::string threads : {"1", "4"}) {
    const fs::path out = temp.path() / ("out" + threads);
    fs::create_directory(out);
    const auto decoded =
        ish({"-d", out.filename(), "glued.log"}, temp.path(), {"ISH_THREADS=" + threads});
    EXPECT_EQ(decoded.status, 0) << threads;
    EXPECT_EQ(decoded.out, "first.bin 600000 ok\nsecond.bin 3000 ok\n") << threads;
    EXPECT_TRUE(e2e::read_file(out / "second.bin") == second) << threads;
  }
}

TEST(IshLargeE2e, EncodingIsTheSameBytesForEveryThreadCount) {
  TempDir temp;
  // Sizes around whole blocks, where the CRC falls into the last two blocks.
  const std::size_t sizes[] = {(5 << 20) + 1, 60 * 60 * 300 - 2, 60 * 60 * 300 - 1, 66 * 66 * 250};
  for (const std::string mode : {"jis7", "jis8", "sjis", "nonkana"}) {
    for (const std::size_t size : sizes) {
      temp.write("in.bin", large_data(size, static_cast<unsigned>(size)));
      const auto one = ish({"-e", mode, "in.bin"}, temp.path(), {"ISH_THREADS=1"});
      const auto three = ish({"-e", mode, "in.bin"}, temp.path(), {"ISH_THREADS=3"});
      const auto all = ish({"-e", mode, "in.bin"}, temp.path());
      const std::string what = mode + " " + std::to_string(size);
      ASSERT_EQ(one.status, 0) << what;
      EXPECT_TRUE(three.out == one.out) << what;
      EXPECT_TRUE(all.out == one.out) << what;
      temp.write("in.log", one.out);
      fs::remove_all(temp.path() / "out");
      fs::create_directories(temp.path() / "out");
      EXPECT_EQ(ish({"-d", "out", "in.log"}, temp.path()).status, 0) << what;
      EXPECT_TRUE(e2e::read_file(temp.path() / "out" / "in.bin") ==
                  e2e::read_file(temp.path() / "in.bin"))
          << what;
    }
  }
}

TEST(IshLargeE2e, DamagedLargeFilesLeaveNothingBehind) {
  TempDir temp;
  temp.write("in/big.bin", large_data(6 << 20, 3));
  auto text = ish({"-e", "jis7", "in/big.bin"}, temp.path()).out;
  // Three lines in a row lost near the end: that block cannot be repaired.
  std::size_t at = text.size() - 20000;
  at = text.find('\n', at) + 1;
  std::size_t cut = at;
  for (int i = 0; i < 3; ++i) cut = text.find('\n', cut) + 1;
  temp.write("bad.log", text.substr(0, at) + text.substr(cut));
  fs::create_directory(temp.path() / "out");
  const auto result = ish({"-d", "out", "bad.log"}, temp.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("big.bin 6291456 damaged: block"), std::string::npos) << result.out;
  EXPECT_TRUE(listing(temp.path() / "out").empty());
}

}  // namespace
