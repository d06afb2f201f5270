// Copies of one file mended from each other, and mangled logs read the same
// whatever the thread count.
#include "ish/decode/copy_mending.h"

#include <gtest/gtest.h>

#include "ish/decode/restored_file.h"
#include "ish/encode/encoder.h"
#include "ishformat/testing/test_data.h"
#include "tests/damage/damaged_log.h"

namespace ish {
namespace {

using testing::bytes_of;
using testing::join_lines;
using testing::split_lines;

std::string encoded(const std::string& data, Mode mode, const std::string& name) {
  EncodeSettings s;
  s.mode = mode;
  s.display_name = name;
  s.short_name = short_name_for(name);
  StringSink out;
  encode_file(bytes_of(data), s, out);
  return out.text();
}

// The encoded text without the encoded lines at `lost` (counted from 0
// among the lines after the three header copies).
std::string losing(const std::string& text, const std::vector<std::size_t>& lost) {
  return damage::log_detail::join(
      damage::log_detail::without(damage::log_detail::lines_of(text), lost), "\n");
}

// A pending file held in memory, read back in small pieces.
class MemoryFile : public PendingFile {
 public:
  void append(std::span<const unsigned char> bytes) override {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  }
  bool read_back(const std::function<void(std::span<const unsigned char>)>& use,
                 std::string&) override {
    for (std::size_t at = 0; at < m_bytes.size(); at += 777)
      use(std::span<const unsigned char>(m_bytes).subspan(
          at, std::min<std::size_t>(777, m_bytes.size() - at)));
    return true;
  }
  StoreResult commit(std::string_view, std::optional<std::time_t>, std::string&) override {
    return StoreResult::stored;
  }

 private:
  std::vector<unsigned char> m_bytes;
};

class SpillEverything : public DecodeTarget {
 public:
  SpillEverything() { memory_budget = 0; }
  std::unique_ptr<PendingFile> spill_file() override { return std::make_unique<MemoryFile>(); }
  void text_done(std::size_t) override {}
};

std::string bytes_of_file(const RestoredFile& file) {
  std::string bytes = testing::text_of(file.data);
  for (const FilePart& part : file.parts) {
    std::string error;
    EXPECT_TRUE(part.read(
        [&bytes](std::span<const unsigned char> b) { bytes += testing::text_of(b); }, error));
  }
  return bytes;
}

std::vector<RestoredFile> restore(const std::vector<std::string>& logs, bool spilled) {
  std::vector<DecodedPiece> pieces;
  for (const std::string& log : logs) {
    SpillEverything target;
    auto found = spilled ? decode_log(bytes_of(log), 1, target) : decode_log(bytes_of(log), 1);
    for (auto& piece : found) pieces.push_back(std::move(piece));
  }
  return restore_files(std::move(pieces), [] { return std::make_unique<MemoryFile>(); });
}

TEST(CopyMending, CopiesThatLostDifferentLinesMakeOneFile) {
  const std::string data = testing::random_bytes(20000, 3);  // six blocks of jis7
  const std::string text = encoded(data, Mode::jis7, "mended.bin");
  const struct {
    const char* what;
    std::vector<std::vector<std::size_t>> lost;  // per copy
    std::size_t repaired;
    std::size_t copies;
  } k_cases[] = {
      {"three lines of a block, other ones in each copy", {{4, 5, 6}, {20, 21, 22}}, 3, 2},
      {"a block lost in one copy, the other whole", {{62, 63, 64, 70, 80, 90}, {}}, 0, 1},
      {"three copies, each short of lines the others have",
       {{1, 2, 3, 130}, {10, 11, 12}, {20, 21, 22, 130}},
       4,
       2},
      {"the union of the lines of three copies, none whole",
       {{0, 1, 2}, {2, 3, 4}, {0, 3, 4}},
       3,
       3},
  };
  for (const bool spilled : {false, true}) {
    for (const auto& c : k_cases) {
      std::vector<std::string> logs;
      std::string one_log;
      for (const auto& lost : c.lost) one_log += "chat\n" + losing(text, lost);
      logs.push_back(one_log);
      const auto files = restore(logs, spilled);
      ASSERT_EQ(files.size(), 1u) << c.what;
      EXPECT_TRUE(files[0].verified) << c.what << ": " << files[0].problem;
      EXPECT_EQ(files[0].repaired_lines, c.repaired) << c.what;
      EXPECT_EQ(files[0].copies, c.copies) << c.what;
      EXPECT_TRUE(bytes_of_file(files[0]) == data) << c.what << (spilled ? ", spilled" : "");
    }
  }
}

TEST(CopyMending, CopiesInSeveralLogsAreMendedToo) {
  const std::string data = testing::random_bytes(9000, 5);
  const std::string text = encoded(data, Mode::sjis, "two.bin");
  const auto files =
      restore({losing(text, {7, 8, 9}), "chat\n" + losing(text, {30, 31, 32})}, false);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].verified) << files[0].problem;
  EXPECT_EQ(files[0].copies, 2u);
  EXPECT_TRUE(bytes_of_file(files[0]) == data);
}

TEST(CopyMending, WhatNoCopyHoldsStaysDamaged) {
  const std::string data = testing::random_bytes(9000, 7);
  const std::string text = encoded(data, Mode::jis8, "lost.bin");
  const struct {
    const char* what;
    std::vector<std::string> copies;
    std::string problem;
  } k_cases[] = {
      {"the same three lines lost in both copies",
       {losing(text, {4, 5, 6}), losing(text, {4, 5, 6})},
       "block 1 cannot be repaired"},
      {"one copy alone", {losing(text, {4, 5, 6})}, "block 1 cannot be repaired"},
      {"the last data line and the check lines lost in both",
       {losing(text, {140, 141, 142}), losing(text, {140, 141, 142})},
       "block 3 cannot be repaired"},
      {"both cut short",
       {text.substr(0, text.size() / 2), text.substr(0, text.size() / 2)},
       "lines missing"},
  };
  for (const auto& c : k_cases) {
    std::string log;
    for (const std::string& copy : c.copies) log += "chat\n" + copy;
    const auto files = restore({log}, false);
    ASSERT_EQ(files.size(), 1u) << c.what;
    EXPECT_FALSE(files[0].verified) << c.what;
    EXPECT_EQ(files[0].problem, c.problem) << c.what;
    EXPECT_TRUE(files[0].data.empty() && files[0].parts.empty()) << c.what;
  }
}

// Another file under the very header of a genuine one (the same name,
// size and time stamp): copies that disagree on a line both received are
// two files, never mended into one; the first that passes its checks is
// the file, the other is counted.
TEST(CopyMending, CopiesThatDisagreeAreTwoFiles) {
  const std::string genuine = testing::random_bytes(20000, 3);  // six blocks of jis7
  std::string hostile = genuine;
  hostile[100] ^= 1;    // block 1
  hostile[15000] ^= 1;  // block 5
  const std::string g = encoded(genuine, Mode::jis7, "same.bin");
  const std::string h = encoded(hostile, Mode::jis7, "same.bin");
  ASSERT_EQ(split_lines(g)[1], split_lines(h)[1]) << "one header record";
  const struct {
    const char* what;
    std::string log;
    bool verified;
    const std::string* restored;  // when verified
    std::string problem;          // when not
  } k_cases[] = {
      {"both whole, the other first: the first is the file", h + "chat\n" + g, true, &hostile, ""},
      {"the other first, lacking lines of a block: the genuine one",
       losing(h, {4, 5, 6}) + "chat\n" + g, true, &genuine, ""},
      {"the genuine one first, the other damaged", g + losing(h, {4, 5, 6}), true, &genuine, ""},
      // Each lacks a block that the other holds: mended together they would
      // make a file of both.
      {"each lacks a block the other has", losing(h, {4, 5, 6}) + losing(g, {255, 256, 257}), false,
       nullptr, "block 1 cannot be repaired"},
  };
  for (const bool spilled : {false, true}) {
    for (const auto& c : k_cases) {
      const auto files = restore({"chat\n" + c.log}, spilled);
      ASSERT_EQ(files.size(), 1u) << c.what;
      EXPECT_EQ(files[0].other_copies, 1u) << c.what;
      ASSERT_EQ(files[0].verified, c.verified) << c.what << ": " << files[0].problem;
      if (c.verified) {
        EXPECT_TRUE(bytes_of_file(files[0]) == *c.restored) << c.what;
      } else {
        EXPECT_EQ(files[0].problem, c.problem) << c.what;
      }
    }
  }
  // Copies of the same file that lost different lines still agree.
  const auto files = restore({losing(g, {4, 5, 6}) + losing(g, {20, 21, 22}) + g}, false);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].other_copies, 0u);
  EXPECT_TRUE(bytes_of_file(files[0]) == genuine);
}

// A log large enough to be read in parallel chunks, mangled in every way:
// the threads change nothing, and the file comes back.
TEST(CopyMending, MangledLogsReadTheSameWithThreads) {
  const std::string data = testing::random_bytes(400000, 11);
  for (const Mode mode : {Mode::jis7, Mode::sjis}) {
    const std::string text = encoded(data, mode, "big.bin");
    for (const damage::Kind kind : damage::every_kind()) {
      const std::string log = damage::damaged_log(text, kind, 5);
      auto plain = decode_log(bytes_of(log), 1);
      const auto parallel = decode_log(bytes_of(log), 4);
      ASSERT_EQ(parallel.size(), plain.size()) << damage::name_of(kind);
      for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(parallel[i].status, plain[i].status) << damage::name_of(kind);
        EXPECT_TRUE(parallel[i].data == plain[i].data) << damage::name_of(kind);
        EXPECT_EQ(parallel[i].mangled_lines, plain[i].mangled_lines) << damage::name_of(kind);
      }
      const auto files = restore_files(std::move(plain));
      ASSERT_EQ(files.size(), 1u) << damage::name_of(kind);
      EXPECT_TRUE(files[0].verified) << damage::name_of(kind) << ": " << files[0].problem;
      EXPECT_TRUE(testing::text_of(files[0].data) == data) << damage::name_of(kind);
    }
  }
}

}  // namespace
}  // namespace ish
