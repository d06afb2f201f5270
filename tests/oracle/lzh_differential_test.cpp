// Our lha against the reference extractor over Debian's liblhasa: the
// sample archives, archives of every method written by the test encoder,
// and archives written by Debian's jlha-utils. Wherever the reference
// reports a member intact, lha must give the same bytes; where the two
// disagree, the original bytes (known for every archive made here) tell
// which one is right.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "lzh/testing/lzh_builder.h"
#include "lzhdecode/lzh_decoder.h"
#include "tests/e2e/harness.h"
#include "tests/support/lzh_encoder.h"
#include "tests/support/pmarc_encoder.h"

namespace {

namespace fs = std::filesystem;
using e2e::TempDir;

const std::string k_samples = std::string(VEXLO_TEST_DATA) + "/lzh";

struct Extraction {
  int status = -1;
  std::map<std::string, std::string> files;  // base name -> bytes
  std::set<std::string> intact;              // reference only: members it reports intact
  std::multiset<std::string> reported;       // reference only: every member it named
};

// Names are compared without case: the reference writes the names of DOS
// archives in lower case.
std::string folded(std::string name) {
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::map<std::string, std::string> files_in(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      out[folded(entry.path().filename().string())] = e2e::read_file(entry);
    }
  }
  return out;
}

Extraction ours(const fs::path& archive) {
  TempDir dir;
  Extraction x;
  x.status = e2e::run({e2e::bin("lha"), "e", archive.string(), dir.path().string() + "/"}).status;
  x.files = files_in(dir.path());
  return x;
}

Extraction reference(const fs::path& archive) {
  TempDir dir;
  Extraction x;
  const auto result =
      e2e::run({VEXLO_REFERENCE_EXTRACT, archive.string(), dir.path().string() + "/"});
  x.status = result.status;
  std::istringstream lines(result.out);
  std::string verdict, name;
  while (lines >> verdict && std::getline(lines >> std::ws, name)) {
    x.reported.insert(folded(name));
    if (verdict == "ok") x.intact.insert(folded(name));
  }
  x.files = files_in(dir.path());
  return x;
}

// Every member the reference reports intact (under a name no other member
// shares) is in ours with the same bytes.
void expect_agree(const std::string& what, const Extraction& mine, const Extraction& ref) {
  for (const auto& name : ref.intact) {
    if (ref.reported.count(name) > 1) continue;
    const auto it = mine.files.find(name);
    ASSERT_NE(it, mine.files.end()) << what << ": lha did not extract " << name;
    EXPECT_TRUE(it->second == ref.files.at(name)) << what << ": " << name << " differs";
  }
}

std::string text(std::size_t size, unsigned seed) {
  static const char* const words[] = {"the ", "log ", "archive ", "member ", "window ",
                                      "of ",  "a ",   "\r\n",     "data ",   "bulletin "};
  std::string out;
  std::uint32_t state = seed * 2654435761u + 1;
  while (out.size() < size) {
    state = state * 1103515245u + 12345u;
    out += words[(state >> 16) % 10];
  }
  out.resize(size);
  return out;
}

std::string random_bytes(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  std::uint64_t state = seed + 0x9E3779B97F4A7C15ull;
  for (auto& c : out) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    c = static_cast<char>(state >> 32);
  }
  return out;
}

// Inputs that reach each part of the formats: nothing, one byte, text
// (short and long copies, every block kind), noise (literals, full tables),
// long runs (copies that overlap themselves, the longest lengths), and a
// mix larger than the largest window.
std::vector<std::pair<std::string, std::string>> inputs() {
  std::string runs;
  for (int i = 0; i < 300; ++i)
    runs += std::string(static_cast<std::size_t>(1 + i * 7 % 700), static_cast<char>('a' + i % 3));
  std::string mix = text(150000, 3) + random_bytes(20000, 4) + text(150000, 3);
  return {
      {"empty", ""},  {"one", "x"}, {"text", text(120000, 1)}, {"noise", random_bytes(40000, 2)},
      {"runs", runs}, {"mix", mix}};
}

std::vector<unsigned char> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(LzhDifferential, EverySampleArchiveExtractsAsTheReferenceDoes) {
  for (const auto& entry : fs::recursive_directory_iterator(k_samples)) {
    if (entry.path().extension() != ".lzh") continue;
    const auto what = entry.path().lexically_relative(k_samples).string();
    const Extraction ref = reference(entry.path());
    const Extraction mine = ours(entry.path());
    expect_agree(what, mine, ref);
    // And nothing the reference finds damaged is written by lha.
    for (const auto& [name, bytes] : mine.files) {
      if (ref.reported.count(name) == 1) {
        EXPECT_TRUE(ref.intact.count(name))
            << what << ": lha wrote " << name << ", which the reference finds damaged";
      }
    }
  }
}

TEST(LzhDifferential, EveryMethodOfTheTestEncoderRoundTripsAndMatchesTheReference) {
  TempDir temp;
  std::string archive;
  std::map<std::string, std::string> originals;
  unsigned level = 0;
  for (const auto method : lzh_encode::methods()) {
    for (const auto& [input_name, data] : inputs()) {
      const auto packed = lzh_encode::compress(method, bytes_of(data));
      ASSERT_TRUE(packed) << method;
      lzh_build::Member m;
      m.level = level++ % 3;
      m.method = std::string(method);
      m.name = std::string(method.substr(1, 3)) + "_" + input_name + ".dat";
      m.data.assign(packed->begin(), packed->end());
      m.original_size = static_cast<long>(data.size());
      m.crc = lzh_build::crc16(data);
      m.crc_override = true;
      archive += lzh_build::member(m);
      originals[m.name] = data;
    }
  }
  archive += '\0';
  const fs::path path = temp.write("made.lzh", archive);
  const Extraction ref = reference(path);
  const Extraction mine = ours(path);
  EXPECT_EQ(mine.status, 0);
  for (const auto& [name, data] : originals) {
    const auto it = mine.files.find(name);
    ASSERT_NE(it, mine.files.end()) << name;
    EXPECT_TRUE(it->second == data) << name << ": lha does not give back the original";
    EXPECT_TRUE(ref.intact.count(name)) << name << ": the reference finds it damaged";
  }
  expect_agree("made.lzh", mine, ref);
}

// Our decoder's bytes for `packed` of `method`, `length` bytes long.
std::string our_decoding(const std::string& method, const std::vector<unsigned char>& packed,
                         std::size_t length) {
  lzhdecode::SpanByteSource source(packed);
  auto decoder = lzhdecode::make_decoder(method, source, length);
  std::string out(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const std::size_t n =
        decoder->read(reinterpret_cast<unsigned char*>(out.data()) + got, length - got);
    if (n == 0) break;
    got += n;
  }
  out.resize(got);
  return out;
}

// Copies that reach before the member's start read the window's initial
// contents. For each LZSS method, copies from every distance (farthest
// first, so that each reaches before the start); the member carries the
// CRC of what our decoder makes of it, so the reference reports it intact
// exactly when it reads the same initial window. (-lz5-'s prefilled ring
// is the one where the two once differed: the reference's, with the
// patterns from position 0 and ending where the first byte goes, is the
// one that fits the format's first position, and ours now reads it.)
TEST(LzhDifferential, CopiesFromBeforeTheStartReadTheSameInitialWindow) {
  struct Case {
    std::string method;
    std::uint32_t window;
    std::uint32_t length;
  };
  const std::vector<Case> cases = {{"-lh1-", 4096, 3},  {"-lh4-", 4096, 3},  {"-lh5-", 8192, 3},
                                   {"-lh6-", 32768, 3}, {"-lh7-", 65536, 3}, {"-lzs-", 2048, 2},
                                   {"-lz5-", 4096, 3}};
  for (const auto& c : cases) {
    std::vector<lzh_encode::Token> tokens;
    std::uint32_t at = 0;
    const std::uint32_t step = c.window > 8192 ? 13 : 1;
    for (std::uint32_t back = c.window; back > at + c.length; back -= step) {
      tokens.push_back({c.length, back, 0});
      at += c.length;
      if (back <= step) break;
    }
    const auto packed = lzh_encode::encode_tokens(c.method, tokens);
    ASSERT_TRUE(packed) << c.method;
    const std::string mine = our_decoding(c.method, *packed, at);
    ASSERT_EQ(mine.size(), at) << c.method;
    lzh_build::Member m;
    m.method = c.method;
    m.name = "w.dat";
    m.data.assign(packed->begin(), packed->end());
    m.original_size = static_cast<long>(at);
    m.crc = lzh_build::crc16(mine);
    m.crc_override = true;
    TempDir temp;
    const fs::path archive = temp.write("w.lzh", lzh_build::member(m) + '\0');
    const Extraction ref = reference(archive);
    EXPECT_TRUE(ref.intact.count("w.dat")) << c.method << ": the initial windows differ";
    if (ref.files.count("w.dat")) {
      EXPECT_TRUE(ref.files.at("w.dat") == mine) << c.method;
    }
  }
}

// Where the two disagree: a block whose length-code table claims 26 codes
// of the 19 there are cannot be decoded. The reference then hands out zero
// bytes for the whole member and reports it intact, since the CRC of any
// run of zero bytes is 0, the CRC this member claims. The zeros are made
// up: lha is right to refuse the member and write nothing.
TEST(LzhDifferential, AnUndecodableTableIsNoMemberEvenWhenZerosWouldPassItsCrc) {
  // 16 bits of symbol count (65535), 5 bits of table size (26), then zeros.
  const std::string packed = std::string("\xFF\xFF\xD0", 3) + std::string(30, '\0');
  lzh_build::Member m;
  m.method = "-lh5-";
  m.name = "z.dat";
  m.data = packed;
  m.original_size = 1000;
  m.crc = 0;
  m.crc_override = true;
  TempDir temp;
  const fs::path archive = temp.write("z.lzh", lzh_build::member(m) + '\0');
  const Extraction ref = reference(archive);
  const Extraction mine = ours(archive);
  ASSERT_TRUE(ref.intact.count("z.dat")) << "the reference no longer makes up the member";
  EXPECT_EQ(ref.files.at("z.dat"), std::string(1000, '\0'));
  EXPECT_NE(mine.status, 0);
  EXPECT_TRUE(mine.files.empty());
}

// The PMarc samples: the reference reports every member intact, and lha
// gives the same bytes.
TEST(LzhDifferential, EveryPmarcSampleExtractsAsTheReferenceDoes) {
  const fs::path samples = fs::path(VEXLO_TEST_DATA) / "pmarc";
  const std::map<std::string, std::size_t> members = {
      {"pmarc2-comment.pma", 1}, {"pmarc124-pm1.pma", 1}, {"pm1-selectors.pma", 32}};
  for (const auto& [archive, count] : members) {
    const Extraction ref = reference(samples / archive);
    const Extraction mine = ours(samples / archive);
    EXPECT_EQ(ref.intact.size(), count) << archive;
    EXPECT_EQ(mine.files.size(), count) << archive;
    expect_agree(archive, mine, ref);
  }
}

// A -pm1- member for every selector, on bytes the selector can code; and
// -pm2- copies that reach before the first byte into the initial spaces,
// as far back as the offset classes of each stretch allow (1, 2, 4 and then
// 8 KB): the member carries the CRC of what our decoder makes of it.
TEST(LzhDifferential, EveryPm1SelectorAndPm2CopiesFromBeforeTheStart) {
  std::string archive;
  std::map<std::string, std::string> originals;
  for (unsigned h = 0; h < 32; ++h) {
    const auto data = pmarc_encode::bytes_for_selector(h, 6000 + 997 * h, h + 40);
    const auto packed = pmarc_encode::compress_pm1(data, h);
    ASSERT_TRUE(packed) << h;
    lzh_build::Member m;
    m.level = 0;
    m.method = "-pm1-";
    m.name = "SEL_" + std::to_string(h) + ".BIN";
    m.data.assign(packed->begin(), packed->end());
    m.original_size = static_cast<long>(data.size());
    originals[folded(m.name)] = std::string(data.begin(), data.end());
    m.crc = lzh_build::crc16(originals[folded(m.name)]);
    m.crc_override = true;
    archive += lzh_build::member(m);
  }
  std::vector<lzh_encode::Token> tokens;
  std::uint32_t at = 0;
  while (at + 3 < 8192) {
    const std::uint32_t reach = at < 1024 ? 1024 : at < 2048 ? 2048 : at < 4096 ? 4096 : 8192;
    tokens.push_back({3, reach - at % 5, 0});
    at += 3;
    if (at % 7 == 0) {
      tokens.push_back({0, 0, static_cast<unsigned char>('a' + at % 26)});
      ++at;
    }
  }
  const auto packed = lzh_encode::encode_tokens("-pm2-", tokens);
  ASSERT_TRUE(packed);
  const std::string mine_before = our_decoding("-pm2-", *packed, at);
  ASSERT_EQ(mine_before.size(), at);
  lzh_build::Member m;
  m.method = "-pm2-";
  m.name = "before.dat";
  m.data.assign(packed->begin(), packed->end());
  m.original_size = static_cast<long>(at);
  m.crc = lzh_build::crc16(mine_before);
  m.crc_override = true;
  archive += lzh_build::member(m) + '\0';
  originals["before.dat"] = mine_before;

  TempDir temp;
  const fs::path path = temp.write("pm.pma", archive);
  const Extraction ref = reference(path);
  const Extraction mine = ours(path);
  EXPECT_EQ(mine.status, 0);
  for (const auto& [name, data] : originals) {
    EXPECT_TRUE(ref.intact.count(name)) << name << ": the reference finds it damaged";
    ASSERT_TRUE(mine.files.count(name)) << name;
    EXPECT_TRUE(mine.files.at(name) == data) << name;
  }
  expect_agree("pm.pma", mine, ref);
}

bool have_jlha() { return std::system("command -v jlha >/dev/null 2>&1") == 0; }

TEST(LzhDifferential, ArchivesOfJlhaUtilsExtractAsTheReferenceDoes) {
  if (!have_jlha()) GTEST_SKIP() << "jlha (Debian's jlha-utils) is not installed";
  TempDir temp;
  const std::map<std::string, std::string> originals = {
      {"text.txt", text(200000, 7)}, {"noise.bin", random_bytes(30000, 8)}, {"one.txt", "1"}};
  for (const auto& [name, data] : originals) temp.write("in/" + name, data);
  for (const std::string method : {"z", "o5", "o6", "o7"}) {
    for (const std::string level : {"0", "1", "2"}) {
      const std::string archive = (temp.path() / ("j" + method + level + ".lzh")).string();
      const auto made = e2e::run({"/bin/sh", "-c",
                                  "cd \"$0\" && jlha c" + method + level +
                                      " \"$1\" text.txt noise.bin one.txt >/dev/null 2>&1",
                                  (temp.path() / "in").string(), archive});
      ASSERT_EQ(made.status, 0) << "jlha c" << method << level;
      const Extraction ref = reference(archive);
      const Extraction mine = ours(archive);
      EXPECT_EQ(mine.status, 0) << archive;
      for (const auto& [name, data] : originals) {
        ASSERT_TRUE(mine.files.count(name)) << archive << ": " << name;
        EXPECT_TRUE(mine.files.at(name) == data) << archive << ": " << name;
      }
      expect_agree(archive, mine, ref);
    }
  }
}

}  // namespace
