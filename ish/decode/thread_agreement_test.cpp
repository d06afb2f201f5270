// The decoder's result does not depend on its thread count: the same logs
// decoded with one thread and with several give the same pieces, whatever
// the log does where the parallel reading cuts it into chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ish/decode/log_decoder.h"
#include "ish/encode/encoder.h"
#include "ishformat/lines/testing/log_maker.h"
#include "ishformat/testing/test_data.h"
#include "tests/damage/kanji_codes.h"

namespace ish {
namespace {

using testing::bytes_of;
using testing::join_lines;
using testing::sample;
using testing::split_lines;

// Every field of the pieces that a reading can change.
void expect_same(const std::vector<DecodedPiece>& parallel, const std::vector<DecodedPiece>& plain,
                 const std::string& what) {
  ASSERT_EQ(parallel.size(), plain.size()) << what;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const std::string where = what + ", piece " + std::to_string(i);
    EXPECT_TRUE(parallel[i].header.same_record(plain[i].header)) << where;
    EXPECT_EQ(parallel[i].status, plain[i].status) << where;
    EXPECT_TRUE(parallel[i].data == plain[i].data) << where;
    EXPECT_EQ(parallel[i].repaired_lines, plain[i].repaired_lines) << where;
    EXPECT_EQ(parallel[i].first_bad_block, plain[i].first_bad_block) << where;
    EXPECT_EQ(parallel[i].mangled_lines, plain[i].mangled_lines) << where;
    EXPECT_EQ(parallel[i].euc_jp, plain[i].euc_jp) << where;
    EXPECT_EQ(parallel[i].iso_2022_jp, plain[i].iso_2022_jp) << where;
  }
}

void expect_thread_independent(const std::string& log, const std::string& what) {
  const auto plain = decode_log(bytes_of(log), 1);
  for (const unsigned threads : {2u, 3u, 8u})
    expect_same(decode_log(bytes_of(log), threads), plain, what + ", " + std::to_string(threads));
}

std::vector<std::string> encoded_lines(std::size_t size, Mode mode, const std::string& name,
                                       unsigned seed) {
  EncodeSettings s;
  s.mode = mode;
  s.display_name = name;
  s.short_name = short_name_for(name);
  StringSink out;
  encode_file(bytes_of(testing::random_bytes(size, seed)), s, out);
  return split_lines(out.text());
}

// Where the first header line of an encoded file stands (after its banner).
std::size_t first_header(const std::vector<std::string>& lines) {
  std::size_t n = 0;
  while (n < lines.size() && !lines[n].starts_with("!")) ++n;
  return n;
}

// A file large enough for the parallel reading, then a small one whose
// header (its one copy) is glued to the end of the large one's last data
// line (clean, as it stands): the small one is found either way.
TEST(ThreadAgreement, HeaderGluedToTheLastDataLine) {
  auto large = encoded_lines(400000, Mode::jis7, "large.bin", 1);
  const auto small = encoded_lines(3000, Mode::jis7, "small.bin", 2);
  const std::size_t header = first_header(small);
  ASSERT_LT(header, small.size());
  while (!large.back().starts_with("!") && large.back().find(' ') != std::string::npos)
    large.pop_back();  // the trailer: the header goes on the last data line
  large.back() += small[header];
  std::vector<std::string> rest;  // the small file without its header's copies
  for (std::size_t i = header; i < small.size(); ++i) {
    if (!small[i].starts_with("!")) rest.push_back(small[i]);
  }
  const std::string log = join_lines(large) + join_lines(rest);
  const auto plain = decode_log(bytes_of(log), 1);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[1].status, PieceStatus::ok);
  expect_thread_independent(log, "glued to the last line");
}

// The same glued to a data line in the middle of a file, and a file that
// ends inside a chunk with chatter, short lines that join and mangled
// headers after it: what is read between pieces is read the same way.
TEST(ThreadAgreement, BetweenPiecesInsideAChunk) {
  std::string log;
  const Mode modes[] = {Mode::sjis, Mode::jis7, Mode::nonkana, Mode::jis8};
  for (std::size_t i = 0; i < std::size(modes); ++i) {
    auto lines = encoded_lines(i % 2 ? 30000 : 200000, modes[i], "f" + std::to_string(i), 10 + i);
    const auto next = encoded_lines(2000, Mode::jis7, "g" + std::to_string(i), 20 + i);
    const std::string header = next[first_header(next)];
    lines[lines.size() / 2] += header;
    log += join_lines(lines);
    log += "chat after the file\n" + header.substr(0, 50) + "\n" + header.substr(50) + "\n";
    log += damage::to_euc_jp(header) + "\n\x1B[1m" + header + "\x1B[m\n";
    log += "> " + header + "\n";
  }
  expect_thread_independent(log, "between pieces");
}

// Files saved with CR line ends pasted into a CR LF log: each one long line
// between two LFs (two of them on one line, the second changing the mode
// after the first file's last line), larger than a chunk. Every file comes
// out whole, with one thread and many, in large chunks and in small ones.
TEST(ThreadAgreement, CrOnlyFilesPastedIntoACrLfLog) {
  const struct {
    Mode mode;
    std::size_t size;
    bool cr_only;
    const char* after;  // what ends the file's text
  } k_files[] = {
      {Mode::sjis, 200000, true, "chat after the file\r\n"},
      {Mode::jis8, 60000, false, ""},
      {Mode::nonkana, 3000, true, ""},
      {Mode::jis7, 150000, true, "bye\r\n"},
      {Mode::sjis, 2000, true, "\r\n"},
  };
  std::string log = "chat\r\n";
  for (std::size_t i = 0; i < std::size(k_files); ++i) {
    const auto& f = k_files[i];
    const auto lines = encoded_lines(f.size, f.mode, "f" + std::to_string(i) + ".bin", 30 + i);
    for (const std::string& line : lines) log += line + (f.cr_only ? "\r" : "\r\n");
    log += f.after;
  }
  const auto plain = decode_log(bytes_of(log), 1);
  ASSERT_EQ(plain.size(), std::size(k_files));
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].status, PieceStatus::ok) << i;
    EXPECT_EQ(testing::text_of(plain[i].data), testing::random_bytes(k_files[i].size, 30 + i)) << i;
  }
  expect_thread_independent(log, "CR-only files");
  for (const std::size_t chunk : {1u, 5000u}) {
    expect_same(decode_log_in_chunks(bytes_of(log), 4, chunk), plain,
                "CR-only files, chunk " + std::to_string(chunk));
  }
}

// Random logs of every mode, damaged in every way the line reader knows,
// made long enough to be read in chunks.
TEST(ThreadAgreement, RandomDamagedLogs) {
  for (unsigned seed = 0; seed < 8; ++seed) {
    const Mode mode = static_cast<Mode>(seed % 4);
    lines::testing::LogMaker maker(seed, 2, mode);
    auto lines = encoded_lines(150000, mode, "r.bin", seed);
    std::string log = join_lines(lines) + maker.make(6000);
    lines = encoded_lines(150000, mode, "s.bin", seed + 100);
    log += join_lines(lines) + maker.make(6000);
    expect_thread_independent(log, "seed " + std::to_string(seed));
  }
}

// Small chunks, so that the parallel reading cuts short logs at every kind
// of line: random logs of headers, data lines, chatter and damage.
TEST(ThreadAgreement, SmallChunksCutEveryKindOfLine) {
  for (unsigned seed = 0; seed < 20; ++seed) {
    const Mode mode = static_cast<Mode>(seed % 4);
    lines::testing::LogMaker maker(seed, seed % 5, mode);
    const std::string log = maker.make(400);
    const auto plain = decode_log(bytes_of(log), 1);
    for (const std::size_t chunk : {1u, 300u}) {
      for (const unsigned threads : {2u, 5u}) {
        expect_same(decode_log_in_chunks(bytes_of(log), threads, chunk), plain,
                    "seed " + std::to_string(seed) + ", chunk " + std::to_string(chunk) + ", " +
                        std::to_string(threads) + " threads");
      }
    }
  }
}

}  // namespace
}  // namespace ish
