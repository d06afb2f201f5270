// Multi-volume files: split by the encoder, put together by the decoder
// from volumes in any order and from different logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ish/decode/log_decoder.h"
#include "ish/decode/restored_file.h"
#include "ish/encode/encoder.h"
#include "ishformat/codec/crc16.h"
#include "ishformat/codec/jis7.h"
#include "ishformat/testing/test_data.h"

namespace ish {
namespace {

using testing::bytes_of;
using testing::split_lines;

EncodeSettings settings(Mode mode) {
  EncodeSettings s;
  s.mode = mode;
  s.display_name = "archive.lzh";
  s.short_name = short_name_for("archive.lzh");
  s.stamp = {3, 0x515D9DE7, -32400};
  return s;
}

std::vector<std::string> volumes(const std::string& data, Mode mode, std::uint32_t volume_size) {
  std::vector<std::string> texts;
  const std::uint32_t count = volumes_for(data.size(), volume_size);
  for (std::uint32_t v = 1; v <= count; ++v) {
    StringSink out;
    encode_volume(bytes_of(data), volume_size, v, settings(mode), out);
    texts.push_back(out.text());
  }
  return texts;
}

// Decodes each text as a log of its own and restores from all pieces.
std::vector<RestoredFile> restore_logs(const std::vector<std::string>& logs) {
  std::vector<DecodedPiece> pieces;
  for (const auto& log : logs) {
    for (auto& piece : decode_log(bytes_of(log))) pieces.push_back(std::move(piece));
  }
  return restore_files(std::move(pieces));
}

TEST(Volumes, AnyOrderFromSeparateLogsOrOneLog) {
  const Mode modes[] = {Mode::jis7, Mode::jis8, Mode::sjis, Mode::nonkana};
  std::mt19937 gen(4);
  for (const Mode mode : modes) {
    const std::size_t p = mode_info(mode).payload();
    const std::string data = testing::random_bytes(5 * p * p + 123, 21);
    for (const std::uint32_t volume_size :
         {static_cast<std::uint32_t>(p * p - 2), static_cast<std::uint32_t>(2 * p * p - 2), 1000u,
          7u * 1024}) {
      auto texts = volumes(data, mode, volume_size);
      ASSERT_GE(texts.size(), 2u);
      std::shuffle(texts.begin(), texts.end(), gen);
      auto files = restore_logs(texts);
      ASSERT_EQ(files.size(), 1u) << mode_info(mode).name << " " << volume_size;
      EXPECT_TRUE(files[0].verified) << files[0].problem;
      EXPECT_TRUE(files[0].warning.empty());
      EXPECT_EQ(files[0].volumes, texts.size());
      EXPECT_EQ(files[0].name, "archive.lzh");
      EXPECT_EQ(testing::text_of(files[0].data), data)
          << mode_info(mode).name << " " << volume_size;

      std::string one_log;
      for (const auto& t : texts) one_log += "--- next message ---\n" + t;
      files = restore_logs({one_log});
      ASSERT_EQ(files.size(), 1u);
      EXPECT_TRUE(files[0].verified);
      EXPECT_EQ(testing::text_of(files[0].data), data);
    }
  }
}

TEST(Volumes, MissingOrDamagedVolumesAreNamed) {
  const std::string data = testing::random_bytes(10000, 3);
  auto texts = volumes(data, Mode::jis7, 3000);  // 4 volumes
  ASSERT_EQ(texts.size(), 4u);
  auto files = restore_logs({texts[0], texts[3], texts[1]});
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0].verified);
  EXPECT_EQ(files[0].problem, "volume missing: 3");

  auto lines = split_lines(texts[1]);
  lines.erase(lines.begin() + 6, lines.begin() + 9);  // three data lines of one block
  files = restore_logs({texts[0], testing::join_lines(lines), texts[2], texts[3]});
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0].verified);
  EXPECT_EQ(files[0].problem, "volume damaged: 2");

  // A damaged copy does not spoil a good copy of the same volume.
  files = restore_logs({texts[0], testing::join_lines(lines), texts[2], texts[3], texts[1]});
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].verified) << files[0].problem;
}

TEST(Volumes, ExactMultipleNeedsNoEmptyExtraVolume) {
  const std::string data = testing::random_bytes(9000, 8);
  const auto texts = volumes(data, Mode::sjis, 3000);
  ASSERT_EQ(texts.size(), 3u);
  auto files = restore_logs(texts);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].verified);
  // An extra empty volume 4, as some encoders write one, is accepted too.
  StringSink extra;
  encode_volume(bytes_of(data), 3000, 4, settings(Mode::sjis), extra);
  files = restore_logs({texts[0], extra.text(), texts[1], texts[2]});
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].verified) << files[0].problem;
  EXPECT_EQ(testing::text_of(files[0].data), data);
}

TEST(Volumes, TwoSetsInOneLogStayApart) {
  const std::string a = testing::random_bytes(8000, 1);
  const std::string b = testing::random_bytes(8000, 2);
  const auto va = volumes(a, Mode::jis7, 5000);
  const auto vb = volumes(b, Mode::jis7, 5000);
  const auto files = restore_logs({va[1], vb[0], va[0], vb[1]});
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].verified && files[1].verified);
  EXPECT_EQ(testing::text_of(files[0].data), a);
  EXPECT_EQ(testing::text_of(files[1].data), b);
}

// Rewrites the header lines of a volume text with `edit` applied to the record.
template <typename Edit>
std::string with_header(const std::string& text, Edit edit) {
  auto lines = split_lines(text);
  for (std::size_t i = 2; i <= 4; ++i) {
    Jis7Record record;
    EXPECT_TRUE(decode_jis7(lines[i], record));
    edit(record);
    const std::uint16_t crc = crc16_stored(std::span<const unsigned char>(record.data(), 61));
    record[61] = static_cast<unsigned char>(crc >> 8);
    record[62] = static_cast<unsigned char>(crc);
    const auto chars = encode_jis7(record);
    lines[i] = std::string(chars.data(), chars.size());
  }
  return testing::join_lines(lines);
}

TEST(Volumes, AWrongCrc32IsOnlyAWarning) {
  const std::string data = testing::random_bytes(7000, 5);
  auto texts = volumes(data, Mode::jis7, 3598);
  for (auto& t : texts) t = with_header(t, [](Jis7Record& r) { r[36] ^= 0x55; });
  const auto files = restore_logs(texts);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].verified) << files[0].problem;
  EXPECT_EQ(files[0].warning, "CRC-32 does not match");
}

// `data` with the bytes of volume `v` (of `volume_size`) changed, and its
// last two bytes set so that the volume's CRC-16 is what it was: a volume
// that passes every check but the CRC-32 of the whole file.
std::string forged(std::string data, std::uint32_t volume_size, std::uint32_t v) {
  const std::size_t first = std::size_t{volume_size} * (v - 1);
  const std::size_t end = std::min(data.size(), first + volume_size);
  const auto span_of = [&data](std::size_t from, std::size_t to) {
    return std::span<const unsigned char>(
        reinterpret_cast<const unsigned char*>(data.data()) + from, to - from);
  };
  const std::uint16_t wanted = crc16_update(k_crc16_init, span_of(first, end));
  data[first] ^= 0x5A;
  data[first + 7] ^= 0x21;
  const std::uint16_t before = crc16_update(k_crc16_init, span_of(first, end - 2));
  for (unsigned x = 0; x < 0x10000; ++x) {
    const unsigned char last[2] = {static_cast<unsigned char>(x >> 8),
                                   static_cast<unsigned char>(x)};
    if (crc16_update(before, last) == wanted) {
      data[end - 2] = static_cast<char>(last[0]);
      data[end - 1] = static_cast<char>(last[1]);
      return data;
    }
  }
  ADD_FAILURE() << "no two bytes give the CRC-16";
  return data;
}

// The text of volume `v` of `data`, under the header of `genuine`'s volume v.
std::string volume_under(const std::string& data, const std::string& genuine,
                         std::uint32_t volume_size, std::uint32_t v) {
  StringSink out;
  encode_volume(bytes_of(data), volume_size, v, settings(Mode::jis7), out);
  Jis7Record record;
  EXPECT_TRUE(decode_jis7(split_lines(genuine)[2], record));
  return with_header(out.text(), [&record](Jis7Record& r) { r = record; });
}

TEST(Volumes, AVolumeThatDiffersIsAnotherFileAndTheSetThatPassesEveryCheckIsRestored) {
  const std::string data = testing::random_bytes(10000, 12);
  const std::uint32_t size = 3598;
  const auto genuine = volumes(data, Mode::jis7, size);  // 3 volumes
  ASSERT_EQ(genuine.size(), 3u);
  const std::string hostile = forged(forged(data, size, 1), size, 2);
  const std::string h1 = volume_under(hostile, genuine[0], size, 1);
  const std::string h2 = volume_under(hostile, genuine[1], size, 2);
  ASSERT_NE(h2, genuine[1]);
  const struct {
    const char* what;
    std::vector<std::string> logs;
    std::size_t others;
  } k_cases[] = {
      {"one volume posted first in another's place", {h2, genuine[0], genuine[1], genuine[2]}, 1},
      {"two of them", {h1, h2, genuine[2], genuine[1], genuine[0]}, 2},
      {"in one log with the genuine ones",
       {h2 + "chat\n" + genuine[0] + genuine[1] + "chat\n" + genuine[2]},
       1},
  };
  for (const auto& c : k_cases) {
    const auto files = restore_logs(c.logs);
    ASSERT_EQ(files.size(), 1u) << c.what;
    EXPECT_TRUE(files[0].verified) << c.what << ": " << files[0].problem;
    EXPECT_EQ(files[0].warning, "") << c.what;
    EXPECT_EQ(files[0].other_copies, c.others) << c.what;
    EXPECT_TRUE(testing::text_of(files[0].data) == data) << c.what;
  }
  // Without the genuine volume, the forged one passes all but the CRC-32:
  // written (some encoders store a wrong CRC-32), but never as intact.
  const auto files = restore_logs({genuine[0], h2, genuine[2]});
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].verified) << files[0].problem;
  EXPECT_EQ(files[0].warning, "CRC-32 does not match");
  EXPECT_EQ(files[0].other_copies, 0u);
}

TEST(Volumes, WholeFileCrc16MustHold) {
  const std::string data = testing::random_bytes(7000, 5);
  auto texts = volumes(data, Mode::jis7, 3598);
  for (auto& t : texts) t = with_header(t, [](Jis7Record& r) { r[35] ^= 1; });
  const auto files = restore_logs(texts);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0].verified);
  EXPECT_EQ(files[0].problem, "CRC error");
}

TEST(Volumes, EncoderBStyleFlagsWithoutVolumeCrc) {
  const std::string data = testing::random_bytes(7000, 6);
  auto texts = volumes(data, Mode::nonkana, 4000);
  for (auto& t : texts) {
    t = with_header(t, [](Jis7Record& r) {
      r[26] = 0x0D;
      r[44] = r[45] = 0;
      r[31] = r[32] = r[33] = 0;
    });
  }
  const auto files = restore_logs(texts);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].verified) << files[0].problem;
  EXPECT_EQ(testing::text_of(files[0].data), data);
}

TEST(Volumes, ABillionAnnouncedVolumesAreNotWaitedFor) {
  const std::string data = testing::random_bytes(3000, 2);
  auto texts = volumes(data, Mode::jis7, 3000);
  ASSERT_EQ(texts.size(), 1u);
  const std::string text = with_header(texts[0], [](Jis7Record& r) {
    r[2] = r[3] = r[4] = r[5] = 0xFF;  // 4 GB in volumes of one byte
    r[40] = 1;
    r[41] = r[42] = r[43] = 0;
  });
  const auto files = restore_logs({text});
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0].verified);
  EXPECT_EQ(files[0].problem.rfind("volume damaged: 1, volume missing: 2 3 4", 0), 0u)
      << files[0].problem;
}

TEST(Volumes, LineLimitIsKeptAndUsedUp) {
  for (const Mode mode : {Mode::jis7, Mode::sjis}) {
    const std::string data = testing::random_bytes(40000, 9);
    for (const std::uint64_t limit : {9u, 10u, 49u, 50u, 51u, 100u, 200u, 1000u}) {
      const auto size = volume_size_for(mode, data.size(), limit);
      ASSERT_TRUE(size) << limit;
      for (const auto& text : volumes(data, mode, *size)) {
        ASSERT_LE(split_lines(text).size(), limit) << mode_info(mode).name << " limit " << limit;
      }
      if (*size < data.size()) {
        EXPECT_GT(written_lines(mode, *size + 1, true), limit)
            << "a larger volume would have fitted";
      }
    }
    EXPECT_FALSE(volume_size_for(mode, data.size(), 8));
    EXPECT_EQ(volume_size_for(mode, 100, 1000), 100u);
  }
}

TEST(Volumes, PartAndTitleLines) {
  const std::string data = testing::random_bytes(8000, 1);
  const auto texts = volumes(data, Mode::jis7, 3598);
  ASSERT_EQ(texts.size(), 3u);
  const auto first = split_lines(texts[0]);
  const auto last = split_lines(texts[2]);
  const std::uint64_t full = announced_lines(Mode::jis7, 3598, true);
  const std::uint64_t rest = announced_lines(Mode::jis7, 8000 - 2 * 3598, true);
  EXPECT_EQ(first[0], "<<< archive.lzh for UNIX ( use jis7 ish ) [ " +
                          std::to_string(2 * full + rest) + " lines ] Ver1.00 >>>");
  EXPECT_EQ(first[1], "<<< Part 1/3 [ " + std::to_string(full) + " lines ] >>>");
  EXPECT_EQ(last[1], "<<< Part 3/3 [ " + std::to_string(rest) + " lines ] >>>");
  EXPECT_EQ(first.back(), "--- archive.lzh (" + std::to_string(first.size()) + "/" +
                              std::to_string(full) + ") ---");
}

}  // namespace
}  // namespace ish
