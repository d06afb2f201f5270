// Another file posted under the very header of a genuine one (the same
// name, size, time stamp and mode), as a hostile log would, before it: ish
// restores the first copy that passes every check the format has, never a
// file mended from both, tells of the other and fails the run; for a
// multi-volume file, a volume posted in a genuine one's place never keeps
// the genuine set from being restored.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis7.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/stderr_capture.h"

namespace {

namespace fs = std::filesystem;
using e2e::lines_of;
using e2e::TempDir;

std::string data_of(std::size_t size, std::uint32_t seed) {
  std::string data(size, '\0');
  std::uint32_t x = seed;
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return data;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

e2e::StreamsResult ish(const std::vector<std::string>& args, const fs::path& cwd) {
  std::vector<std::string> argv{e2e::bin("ish")};
  argv.insert(argv.end(), args.begin(), args.end());
  return e2e::run_keeping_stderr(argv, {.cwd = cwd, .input = {}, .env = {}, .close_stdin = false});
}

// Writes `data` as `relative` with one fixed time stamp, so that two files
// of one name and size get one header record.
void write_stamped(const TempDir& temp, const std::string& relative, const std::string& data) {
  const fs::path file = temp.write(relative, data);
  const timespec times[2] = {{1603968434, 0}, {1603968434, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

std::string encoded(const TempDir& temp, const std::vector<std::string>& args) {
  std::vector<std::string> all{"-e", "jis7"};
  all.insert(all.end(), args.begin(), args.end());
  const auto result = ish(all, temp.path());
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

TEST(IshCopiesE2e, ADifferentFileUnderTheSameHeaderIsToldAndFailsTheRun) {
  TempDir temp;
  const std::string genuine = data_of(9000, 7);
  std::string other = genuine;
  other[4000] ^= 0x40;
  write_stamped(temp, "g/SAME.BIN", genuine);
  write_stamped(temp, "h/SAME.BIN", other);
  const std::string g = encoded(temp, {"g/SAME.BIN"});
  const std::string h = encoded(temp, {"h/SAME.BIN"});
  ASSERT_EQ(lines_of(g)[1], lines_of(h)[1]) << "one header record";
  auto damaged_lines = lines_of(h);
  damaged_lines.erase(damaged_lines.begin() + 10, damaged_lines.begin() + 13);
  const std::string h_damaged = joined(damaged_lines);

  const std::string told =
      "ish: SAME.BIN came in copies that differ under one header: the first that passed its "
      "checks, in out/, was written and 1 other copy not\n";
  const struct {
    const char* what;
    std::vector<std::string> logs;
    const std::string* written;
  } k_cases[] = {
      {"both in one log, the other first", {"chat\n" + h + "chat\n" + g}, &other},
      {"in two logs of one run", {h, g}, &other},
      {"the other first but damaged", {h_damaged + g}, &genuine},
      {"the genuine one first", {g + h}, &genuine},
  };
  for (const auto& c : k_cases) {
    fs::remove_all(temp.path() / "out");
    fs::create_directory(temp.path() / "out");
    std::vector<std::string> args{"-d", "out/"};
    for (std::size_t i = 0; i < c.logs.size(); ++i) {
      const std::string name = "log" + std::to_string(i);
      temp.write(name, c.logs[i]);
      args.push_back(name);
    }
    const auto result = ish(args, temp.path());
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.out,
              "SAME.BIN 9000 ok, 1 other copy under its header differing: not written\n")
        << c.what;
    EXPECT_EQ(result.err, told) << c.what;
    EXPECT_TRUE(e2e::read_file(temp.path() / "out" / "SAME.BIN") == *c.written) << c.what;
  }
}

// The record of the header lines of an ISH text (lines 3-5 of a volume).
ish::Jis7Record header_record(const std::string& text, std::size_t line) {
  ish::Jis7Record record{};
  EXPECT_TRUE(ish::decode_jis7(lines_of(text)[line], record));
  return record;
}

TEST(IshCopiesE2e, AVolumeInTheGenuineOnesPlaceDoesNotKeepTheFileFromBeingRestored) {
  TempDir temp;
  const std::string genuine = data_of(12000, 11);
  write_stamped(temp, "g/BIG.LZH", genuine);
  const auto names = lines_of(encoded(temp, {"-v", "80", "g/BIG.LZH"}));
  ASSERT_GE(names.size(), 3u);
  std::vector<std::string> g;
  for (const auto& name : names) g.push_back(e2e::read_file(temp.path() / name));
  const ish::Jis7Record record = header_record(g[1], 2);
  const std::size_t volume = record[40] | record[41] << 8 | record[42] << 16;
  ASSERT_GT(volume, 100u);

  // Volume 2 changed, with its last two bytes set so that its CRC-16 holds:
  // it passes every check but the CRC-32 of the whole file.
  std::string other = genuine;
  const std::size_t first = volume;
  const std::size_t end = std::min(genuine.size(), 2 * volume);
  const auto span = [&other](std::size_t from, std::size_t to) {
    return std::span<const unsigned char>(
        reinterpret_cast<const unsigned char*>(other.data()) + from, to - from);
  };
  const std::uint16_t wanted = ish::crc16_update(ish::k_crc16_init, span(first, end));
  other[first + 5] ^= 0x11;
  const std::uint16_t before = ish::crc16_update(ish::k_crc16_init, span(first, end - 2));
  bool forged = false;
  for (unsigned x = 0; x < 0x10000 && !forged; ++x) {
    const unsigned char last[2] = {static_cast<unsigned char>(x >> 8),
                                   static_cast<unsigned char>(x)};
    if (ish::crc16_update(before, last) == wanted) {
      other[end - 2] = static_cast<char>(last[0]);
      other[end - 1] = static_cast<char>(last[1]);
      forged = true;
    }
  }
  ASSERT_TRUE(forged);
  write_stamped(temp, "h/BIG.LZH", other);
  const auto other_names = lines_of(encoded(temp, {"-v", "80", "h/BIG.LZH"}));
  ASSERT_EQ(other_names.size(), names.size());
  // Its text under the genuine volume's header lines.
  auto h2 = lines_of(e2e::read_file(temp.path() / other_names[1]));
  const auto g2 = lines_of(g[1]);
  std::copy(g2.begin() + 2, g2.begin() + 5, h2.begin() + 2);
  temp.write("h2.log", joined(h2));
  for (std::size_t i = 0; i < g.size(); ++i) temp.write("g" + std::to_string(i + 1) + ".log", g[i]);

  fs::create_directory(temp.path() / "out");
  std::vector<std::string> args{"-d", "out/", "h2.log"};
  for (std::size_t i = 0; i < g.size(); ++i) args.push_back("g" + std::to_string(i + 1) + ".log");
  const auto result = ish(args, temp.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "BIG.LZH 12000 ok, 1 other copy under its header differing: not written\n");
  EXPECT_NE(result.err.find("BIG.LZH came in copies that differ under one header"),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(e2e::read_file(temp.path() / "out" / "BIG.LZH") == genuine);

  // Without the genuine volume 2 the other one is all there is: written
  // (some encoders store a wrong CRC-32), but never reported ok.
  fs::remove_all(temp.path() / "out");
  fs::create_directory(temp.path() / "out");
  args = {"-d", "out/", "h2.log", "g1.log"};
  for (std::size_t i = 2; i < g.size(); ++i) args.push_back("g" + std::to_string(i + 1) + ".log");
  const auto alone = ish(args, temp.path());
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(alone.out, "BIG.LZH 12000 written, but not intact: CRC-32 does not match\n");
  EXPECT_EQ(alone.err,
            "ish: BIG.LZH in out/ was written, but its CRC-32 does not match (its CRC-16 checks "
            "hold)\n");
  EXPECT_TRUE(e2e::read_file(temp.path() / "out" / "BIG.LZH") == other);
}

}  // namespace
