#include "ish/decode/log_decoder.h"

#include <gtest/gtest.h>

#include "ish/decode/restored_file.h"
#include "ish/encode/encoder.h"
#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis7.h"
#include "ishformat/testing/test_data.h"

namespace ish {
namespace {

using testing::bytes_of;
using testing::join_lines;
using testing::sample;
using testing::split_lines;
using testing::without_lines;

std::vector<RestoredFile> restore(const std::string& text) {
  return restore_files(decode_log(bytes_of(text)));
}

struct SampleCase {
  const char* ish;
  const char* original;
  const char* name;
  Mode mode;
  unsigned char os;
  unsigned char flag;
};

const SampleCase k_samples[] = {
    {"real-sample-jis7.ish", "real-sample-jis7.txt", "test.txt", Mode::jis7, 0x41, 3},
    {"test-a-jis7.ish", "test.txt", "test.txt", Mode::jis7, 0x30, 3},
    {"test-a-jis8.ish", "test.txt", "test.txt", Mode::jis8, 0x30, 3},
    {"test-a-sjis.ish", "test.txt", "test.txt", Mode::sjis, 0x30, 3},
    {"test-a-nonkana.ish", "test.txt", "test.txt", Mode::nonkana, 0x30, 3},
    {"test-b-jis7.ish", "test.txt", "test.txt", Mode::jis7, 0x00, 1},
    {"test-b-jis8.ish", "test.txt", "test.txt", Mode::jis8, 0x00, 1},
    {"test-b-sjis.ish", "test.txt", "test.txt", Mode::sjis, 0x00, 1},
    {"test-b-nonkana.ish", "test.txt", "test.txt", Mode::nonkana, 0x00, 1},
    {"rand5000-a-jis7.ish", "rand5000.bin", "rand5000.bin", Mode::jis7, 0x00, 3},
};

void expect_restored(const std::string& text, const SampleCase& c, const std::string& what) {
  const auto files = restore(text);
  ASSERT_EQ(files.size(), 1u) << c.ish << " " << what;
  EXPECT_TRUE(files[0].verified) << c.ish << " " << what << ": " << files[0].problem;
  EXPECT_EQ(files[0].name, c.name) << c.ish << " " << what;
  EXPECT_EQ(testing::text_of(files[0].data), sample(c.original)) << c.ish << " " << what;
}

TEST(DecodeSamples, EverySampleDecodesToItsOriginal) {
  for (const auto& c : k_samples) {
    const auto pieces = decode_log(bytes_of(sample(c.ish)));
    ASSERT_EQ(pieces.size(), 1u) << c.ish;
    EXPECT_EQ(pieces[0].status, PieceStatus::ok) << c.ish;
    EXPECT_EQ(pieces[0].repaired_lines, 0u) << c.ish;
    const FileHeader& h = pieces[0].header.header;
    EXPECT_EQ(h.mode, c.mode) << c.ish;
    EXPECT_EQ(h.os, c.os) << c.ish;
    EXPECT_EQ(h.flag, c.flag) << c.ish;
    EXPECT_EQ(h.volume, 0u) << c.ish;
    expect_restored(sample(c.ish), c, "as it is");
  }
}

TEST(DecodeSamples, HeaderFieldsOfTheRealSample) {
  const auto pieces = decode_log(bytes_of(sample("real-sample-jis7.ish")));
  ASSERT_EQ(pieces.size(), 1u);
  const FileHeader& h = pieces[0].header.header;
  EXPECT_EQ(h.size, 52u);
  EXPECT_EQ(h.date, 0x515D9DE7u);
  EXPECT_EQ(h.tz, -32400);
  EXPECT_EQ(h.ext_type, 1);
  EXPECT_EQ(pieces[0].header.record_size, 63u);
}

TEST(DecodeSamples, HashHeaderOfTheJis8Sample) {
  const auto pieces = decode_log(bytes_of(sample("test-a-jis8.ish")));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].header.record_size, 69u);
  EXPECT_EQ(
      sample("test-a-jis8.ish").substr(split_lines(sample("test-a-jis8.ish"))[0].size() + 1, 1),
      "#");
}

// The check records of every sample verify: with all lines present the
// data rows and the vertical sum to zero in every column, and the diagonal
// rebuilds the data line.
TEST(DecodeSamples, CheckLinesOfEncoderAFilesRepairEitherWay) {
  for (const auto& c : k_samples) {
    const auto lines = split_lines(sample(c.ish));
    if (lines.size() != 8) continue;
    expect_restored(join_lines(without_lines(lines, {5})), c, "without the data line");
    const bool wrong_diagonal = std::string(c.ish).rfind("test-b-", 0) == 0;
    const auto files = restore(join_lines(without_lines(lines, {5, 6})));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].verified, !wrong_diagonal) << c.ish << " without data and vertical";
    if (wrong_diagonal) {
      EXPECT_EQ(files[0].problem, "CRC error") << c.ish;
    }
  }
}

TEST(DecodeSamples, DeletionsTheCheckLinesCanRepair) {
  struct Deletion {
    std::vector<std::size_t> lines;
    const char* what;
  };
  const Deletion short_file[] = {
      {{5}, "data"},
      {{5, 7}, "data + diagonal"},
      {{6, 7}, "both checks"},
      {{2, 3}, "two header copies"},
      {{3, 4}, "the other two header copies"},
      {{1, 8}, "title and progress"},
  };
  for (const auto& c : k_samples) {
    const auto lines = split_lines(sample(c.ish));
    if (lines.size() != 8) continue;
    for (const auto& d : short_file)
      expect_restored(join_lines(without_lines(lines, d.lines)), c, d.what);
    const bool encoder_a = std::string(c.ish).rfind("test-b-", 0) != 0;
    if (encoder_a) expect_restored(join_lines(without_lines(lines, {5, 6})), c, "data + vertical");
  }
  const auto& rand = k_samples[9];
  const auto lines = split_lines(sample(rand.ish));
  const Deletion large_file[] = {
      {{11, 41}, "two data lines of block 1"},
      {{65, 66}, "data line 60 and the vertical"},
      {{70, 90}, "two data lines of block 2"},
      {{5, 67}, "first data line and the diagonal"},
      {{66, 67}, "both checks of block 1"},
      {{2, 3}, "two header copies"},
      {{12, 80}, "one line in each block"},
      {{5, 6, 70, 71}, "two lines in each block"},
      {{64, 65}, "data lines 59 and 60"},
      {{92, 93}, "both checks of the last block"},
      {{91}, "the last data line"},
      {{50}, "the progress line"},
  };
  for (const auto& d : large_file)
    expect_restored(join_lines(without_lines(lines, d.lines)), rand, d.what);
}

TEST(DecodeSamples, ThreeLostLinesInABlockDamageTheFile) {
  struct Deletion {
    const char* ish;
    std::vector<std::size_t> lines;
  };
  const Deletion cases[] = {
      {"test-a-jis7.ish", {5, 6, 7}},        {"test-b-sjis.ish", {5, 6, 7}},
      {"rand5000-a-jis7.ish", {5, 6, 7}},    {"rand5000-a-jis7.ish", {10, 20, 30}},
      {"rand5000-a-jis7.ish", {70, 92, 93}}, {"rand5000-a-jis7.ish", {69, 70, 71}},
      {"rand5000-a-jis7.ish", {65, 66, 67}}, {"rand5000-a-jis7.ish", {91, 92, 93}},
  };
  for (const auto& c : cases) {
    const auto files = restore(join_lines(without_lines(split_lines(sample(c.ish)), c.lines)));
    ASSERT_EQ(files.size(), 1u) << c.ish;
    EXPECT_FALSE(files[0].verified)
        << c.ish << " lines " << c.lines[0] << "," << c.lines[1] << "," << c.lines[2];
  }
}

TEST(DecodeSamples, CorruptedLinesCountAsLost) {
  auto lines = split_lines(sample("rand5000-a-jis7.ish"));
  lines[10][20] = lines[10][20] == 'A' ? 'B' : 'A';  // a valid character, wrong value
  lines[40][30] = ' ';                               // a byte outside the alphabet
  lines[75].resize(60);                              // cut short
  expect_restored(join_lines(lines), k_samples[9], "three corrupted lines in two blocks");
  lines[11][5] = lines[11][5] == 'x' ? 'y' : 'x';
  const auto files = restore(join_lines(lines));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0].verified);
  EXPECT_EQ(files[0].problem, "block 1 cannot be repaired");
}

TEST(DecodeSamples, NoiseAroundAndBetweenTheLinesIsIgnored) {
  const auto lines = split_lines(sample("rand5000-a-jis7.ish"));
  std::string text =
      "From: someone\r\n#12 From: a reader\r\n\x1b[32mhello\x1b[m\r\n!short header-like line\r\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (i % 3 == 0) line.insert(7, "\x1b");
    if (i % 5 == 0) line.insert(0, "\t");
    if (i % 7 == 0) line += std::string(5000, 'Z');  // a very long line: only its start counts
    text += line + "\r\n";
    if (i % 4 == 0) text += "> some reply text that is not ISH at all\r\n\r\n";
    if (i % 9 == 0) text += std::string(300, '!') + "\n";
  }
  text += "\x1a";
  expect_restored(text, k_samples[9], "noisy log");
}

TEST(DecodeSamples, SeveralFilesInOneLog) {
  const std::string text = "prompt> \n" + sample("test-a-sjis.ish") + "bye\n" +
                           sample("rand5000-a-jis7.ish") + sample("test-b-nonkana.ish");
  const auto files = restore(text);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "test.txt");
  EXPECT_EQ(files[1].name, "rand5000.bin");
  EXPECT_EQ(files[2].name, "test.txt");
  for (const auto& f : files) EXPECT_TRUE(f.verified) << f.name << ": " << f.problem;
  EXPECT_EQ(testing::text_of(files[1].data), sample("rand5000.bin"));
}

TEST(DecodeSamples, ANewHeaderEndsAnUnfinishedFile) {
  auto first = split_lines(sample("rand5000-a-jis7.ish"));
  first.resize(40);
  const auto files = restore(join_lines(first) + sample("test-a-jis7.ish"));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_FALSE(files[0].verified);
  EXPECT_EQ(files[0].problem, "lines missing");
  EXPECT_TRUE(files[1].verified);
}

TEST(DecodeSamples, EndOfTextBeforeTheLastLine) {
  auto lines = split_lines(sample("rand5000-a-jis7.ish"));
  lines.resize(80);
  const auto files = restore(join_lines(lines));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0].verified);
}

TEST(DecodeSamples, TheSameFileTwiceGivesOneFile) {
  const auto files = restore(sample("test-a-jis7.ish") + sample("test-a-jis7.ish"));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].verified);
  EXPECT_EQ(files[0].copies, 1u);  // the first copy was good as it was
}

// A log large enough to be read in parallel chunks, with files of every
// mode (so that headers change the mode inside a chunk), noise and damage:
// the threads change nothing in the result.
TEST(DecodeLog, ParallelReadingGivesThePlainResult) {
  std::string log;
  const Mode modes[] = {Mode::jis7, Mode::sjis, Mode::jis8, Mode::nonkana, Mode::jis7, Mode::sjis};
  for (std::size_t i = 0; i < std::size(modes); ++i) {
    EncodeSettings s;
    s.mode = modes[i];
    s.display_name = "f" + std::to_string(i) + ".bin";
    s.short_name = short_name_for(s.display_name);
    StringSink out;
    const std::string data =
        testing::random_bytes(i % 2 ? 40000 : 1500000, static_cast<unsigned>(i));
    encode_file(bytes_of(data), s, out);
    auto lines = split_lines(out.text());
    if (i == 2)
      lines.erase(lines.begin() + 100, lines.begin() + 103);  // a block that cannot be repaired
    if (i == 3) lines.erase(lines.begin() + 500);             // a line to repair
    for (std::size_t n = 0; n < lines.size(); n += 97) lines[n] += "\r";
    log += "chat line before file " + std::to_string(i) + "\n" + join_lines(lines) +
           sample("test-b-sjis.ish");
  }
  const auto plain = decode_log(bytes_of(log), 1);
  ASSERT_EQ(plain.size(), 12u);
  for (const unsigned threads : {2u, 3u, 8u}) {
    const auto parallel = decode_log(bytes_of(log), threads);
    ASSERT_EQ(parallel.size(), plain.size()) << threads;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      EXPECT_EQ(parallel[i].status, plain[i].status) << threads << " piece " << i;
      EXPECT_EQ(parallel[i].repaired_lines, plain[i].repaired_lines) << threads << " piece " << i;
      EXPECT_EQ(parallel[i].first_bad_block, plain[i].first_bad_block) << threads << " piece " << i;
      EXPECT_TRUE(parallel[i].data == plain[i].data) << threads << " piece " << i;
      EXPECT_TRUE(parallel[i].header.same_record(plain[i].header)) << threads << " piece " << i;
    }
  }
  std::size_t good = 0;
  for (const auto& piece : plain) good += piece.status == PieceStatus::ok;
  EXPECT_EQ(good, 11u);
  EXPECT_EQ(plain[4].status, PieceStatus::unrepaired);
  EXPECT_EQ(plain[6].repaired_lines, 1u);
}

// Hostile line numbers: every line a block of its own. The piece is
// damaged, and what it holds stays small however many blocks it opens.
TEST(DecodeLog, BlocksOfOneLineCostNoMemory) {
  FileHeader header;
  header.size = 100000000;
  header.base = {'h', 'u', 'g', 'e', ' ', ' ', ' ', ' '};
  header.extension = {'b', 'i', 'n'};
  const auto chars = encode_jis7(build_header_record(header));
  std::string log(chars.data(), chars.size());
  log += "\n";
  for (int i = 0; i < 20000; ++i) {
    Jis7Record record{};
    record[0] = static_cast<unsigned char>(2 - i % 2);
    record[5] = static_cast<unsigned char>(i);
    const std::uint16_t crc = crc16_stored(std::span<const unsigned char>(record.data(), 61));
    record[61] = static_cast<unsigned char>(crc >> 8);
    record[62] = static_cast<unsigned char>(crc);
    const auto line = encode_jis7(record);
    log += std::string(line.data(), line.size()) + "\n";
  }
  const auto pieces = decode_log(bytes_of(log), 1);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].status, PieceStatus::unrepaired);
  EXPECT_EQ(pieces[0].first_bad_block, 1u);
  EXPECT_LT(pieces[0].data.capacity(), 4096u);
}

TEST(DecodeSamples, NothingInPlainText) {
  EXPECT_TRUE(decode_log(bytes_of("")).empty());
  EXPECT_TRUE(decode_log(bytes_of("hello\nworld\n!!!!\n#1 From\n")).empty());
  EXPECT_TRUE(decode_log(bytes_of(std::string(78, '!') + "\n")).empty());
}

}  // namespace
}  // namespace ish
