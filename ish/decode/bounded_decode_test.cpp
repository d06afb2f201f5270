// Decoding in bounded memory: pieces whose bytes outgrow the budget go to
// pending files, and the files restored from them are the same bytes as
// from a reading in memory, for every thread count.
#include <gtest/gtest.h>

#include "ish/decode/log_decoder.h"
#include "ish/decode/restored_file.h"
#include "ish/encode/encoder.h"
#include "ishformat/testing/test_data.h"

namespace ish {
namespace {

using testing::bytes_of;
using testing::split_lines;

// A pending file in memory that counts how many there are.
class CountedFile : public PendingFile {
 public:
  explicit CountedFile(int& alive) : m_alive(alive) { ++m_alive; }
  ~CountedFile() override { --m_alive; }
  void append(std::span<const unsigned char> bytes) override {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  }
  bool read_back(const std::function<void(std::span<const unsigned char>)>& use,
                 std::string&) override {
    // In small pieces, as a file is read back.
    for (std::size_t at = 0; at < m_bytes.size(); at += 1000) {
      use(std::span<const unsigned char>(m_bytes).subspan(
          at, std::min<std::size_t>(1000, m_bytes.size() - at)));
    }
    return true;
  }
  StoreResult commit(std::string_view, std::optional<std::time_t>, std::string&) override {
    return StoreResult::stored;
  }

 private:
  int& m_alive;
  std::vector<unsigned char> m_bytes;
};

class TestTarget : public DecodeTarget {
 public:
  explicit TestTarget(std::size_t budget) { memory_budget = budget; }
  std::unique_ptr<PendingFile> spill_file() override {
    ++spills;
    return std::make_unique<CountedFile>(alive);
  }
  void text_done(std::size_t end) override {
    EXPECT_GE(end, done);
    done = end;
  }
  int spills = 0;
  int alive = 0;
  std::size_t done = 0;
};

std::string encoded(const std::string& data, Mode mode, const std::string& name) {
  EncodeSettings s;
  s.mode = mode;
  s.display_name = name;
  s.short_name = short_name_for(name);
  StringSink out;
  encode_file(bytes_of(data), s, out);
  return out.text();
}

// The bytes of a restored file, wherever they are.
std::string bytes_of_file(const RestoredFile& file) {
  std::string bytes = testing::text_of(file.data);
  for (const FilePart& part : file.parts) {
    std::string error;
    EXPECT_TRUE(part.read(
        [&bytes](std::span<const unsigned char> b) { bytes += testing::text_of(b); }, error));
  }
  return bytes;
}

// A log of files of every mode, some small and some large, one damaged
// beyond repair, one with a line to repair, and a set of three volumes.
std::string mixed_log(std::vector<std::string>& originals) {
  const Mode modes[] = {Mode::jis7, Mode::jis8, Mode::sjis, Mode::nonkana};
  std::string log;
  for (int i = 0; i < 8; ++i) {
    const std::string data = testing::random_bytes(i % 3 ? 3000 : 700000, static_cast<unsigned>(i));
    auto lines = split_lines(encoded(data, modes[i % 4], "f" + std::to_string(i) + ".bin"));
    if (i == 3) lines.erase(lines.begin() + 60, lines.begin() + 63);
    if (i == 6) lines.erase(lines.begin() + 300);
    log += "chat\n" + testing::join_lines(lines);
    originals.push_back(i == 3 ? std::string() : data);
  }
  const std::string set = testing::random_bytes(500000, 99);
  EncodeSettings s;
  s.mode = Mode::sjis;
  s.display_name = "set.lzh";
  s.short_name = short_name_for("set.lzh");
  for (std::uint32_t v : {2u, 1u, 3u}) {
    StringSink out;
    encode_volume(bytes_of(set), 200000, v, s, out);
    log += out.text();
  }
  originals.push_back(set);
  return log;
}

TEST(BoundedDecode, SameFilesAsInMemoryForEveryBudgetAndThreadCount) {
  std::vector<std::string> originals;
  const std::string log = mixed_log(originals);
  const auto in_memory = restore_files(decode_log(bytes_of(log), 1));
  ASSERT_EQ(in_memory.size(), originals.size());
  for (const std::size_t budget : {std::size_t{0}, std::size_t{100000}, std::size_t{4} << 20}) {
    for (const unsigned threads : {1u, 2u, 5u, 16u}) {
      TestTarget target(budget);
      auto files = restore_files(decode_log(bytes_of(log), threads, target));
      const std::string what =
          std::to_string(budget) + " bytes, " + std::to_string(threads) + " threads";
      ASSERT_EQ(files.size(), in_memory.size()) << what;
      for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].verified, in_memory[i].verified) << what << ", file " << i;
        EXPECT_EQ(files[i].problem, in_memory[i].problem) << what << ", file " << i;
        EXPECT_EQ(files[i].repaired_lines, in_memory[i].repaired_lines) << what << ", file " << i;
        if (files[i].verified) {
          EXPECT_TRUE(bytes_of_file(files[i]) == originals[i]) << what << ", file " << i;
        }
      }
      EXPECT_EQ(target.done, log.size()) << what;
      if (budget == 0) {
        EXPECT_GT(target.spills, 0) << what;
      }
      if (budget == (std::size_t{4} << 20)) {
        EXPECT_EQ(target.spills, 0) << what;
      }
      files.clear();
      EXPECT_EQ(target.alive, 0) << what;  // no pending file outlives its file
    }
  }
  EXPECT_FALSE(in_memory[3].verified);
  EXPECT_EQ(in_memory[6].repaired_lines, 1u);
  EXPECT_EQ(in_memory[8].volumes, 3u);
}

// A damaged piece keeps its spilled bytes only until its file is put
// together: another copy might have mended it. A damaged file then keeps
// no pending file.
TEST(BoundedDecode, DamagedFileKeepsNoFile) {
  auto lines = split_lines(encoded(testing::random_bytes(300000, 5), Mode::jis7, "d.bin"));
  lines.erase(lines.end() - 200, lines.end() - 197);
  TestTarget target(0);
  auto pieces = decode_log(bytes_of(testing::join_lines(lines)), 1, target);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].status, PieceStatus::unrepaired);
  EXPECT_TRUE(pieces[0].mendable);
  const auto files = restore_files(std::move(pieces));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0].verified);
  EXPECT_TRUE(files[0].parts.empty());
  EXPECT_EQ(target.alive, 0);
}

}  // namespace
}  // namespace ish
