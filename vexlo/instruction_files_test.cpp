#include "vexlo/instruction_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/failing_allocator.h"
#include "tests/support/scratch_directory.h"
#include "vexlo/testing/run_over_fakes.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;

TEST(ParseWaitValue, SignDigitsModulo65536) {
  struct Case {
    std::string token;
    std::uint16_t value;
  } cases[] = {
      {"300", 300},    {"0", 0},      {"65535", 65535},
      {"65536", 0},    {"65537", 1},  {"99999999999", 59391},
      {"-1", 65535},   {"-65535", 1}, {"-123456", 7616},
      {"+7", 7},       {"-0", 0},     {"12abc", 12},
      {"abc", 0},      {"", 0},       {"-", 0},
      {"+", 0},        {"--1", 0},    {"+-1", 0},
      {"1-2", 1},      {"007", 7},    {"1.5", 1},
      {"\x82\x4F", 0},  // a two-byte digit is no digit
  };
  for (const auto& c : cases) EXPECT_EQ(parse_wait_value(c.token), c.value) << c.token;
}

TEST(ParseInstructionLine, NameAndWaitValue) {
  struct Case {
    std::string line;
    std::optional<std::string> name;  // none: the line is skipped
    std::uint16_t wait = 0;
  } cases[] = {
      {"A.TXT 300\n", "A.TXT", 300},
      {"A.TXT 300 and more words\n", "A.TXT", 300},
      {"A.TXT\t150\n", "A.TXT", 150},
      {" \t A.TXT   150", "A.TXT", 150},
      {"A.TXT 12abc\n", "A.TXT", 12},
      {"A.TXT -1\n", "A.TXT", 65535},
      {"A.TXT +5\n", "A.TXT", 5},
      {" #A.TXT 300\n", "#A.TXT", 300},  // "#" after a blank is part of the name
      {"A#B 3 # note\n", "A#B", 3},
      {"sub\\A.TXT 5\n", "sub\\A.TXT", 5},  // kept whole; the path uses the base name
      {"A\x81\x40"
       "B 5\n",
       "A\x81\x40"
       "B",
       5},  // ideographic space is no blank
      {"\x95\x5C.TXT 9\n", "\x95\x5C.TXT", 9},
      {"A.TXT 3\x81", "A.TXT", 3},  // incomplete last character
      {"A.TXT\n", std::nullopt},
      {"A.TXT", std::nullopt},
      {"A.TXT 0\n", std::nullopt},
      {"A.TXT abc\n", std::nullopt},
      {"A.TXT 65536\n", std::nullopt},
      {"A.TXT -0\n", std::nullopt},
      {"#A.TXT 300\n", std::nullopt},
      {"#\n", std::nullopt},
      {"\n", std::nullopt},
      {"", std::nullopt},
      {" \t \n", std::nullopt},
      {"A.TXT \x82\x50\x82\x4F\n", std::nullopt},  // two-byte digits
      // A line holds text up to its first NUL byte only.
      {std::string("A.TXT\0 300\n", 11), std::nullopt},
      {std::string("A.TXT 30\0"
                   "0\n",
                   11),
       "A.TXT", 30},
      {std::string("\0A.TXT 300\n", 11), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_instruction_line(c.line);
    if (!c.name) {
      EXPECT_FALSE(parsed) << c.line;
      continue;
    }
    ASSERT_TRUE(parsed) << c.line;
    EXPECT_EQ(parsed->name, *c.name) << c.line;
    EXPECT_EQ(parsed->wait, c.wait) << c.line;
  }
}

class ReadInstructionFile : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(m_root / "work"); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(m_root / "work" / name, std::ios::binary) << text;
  }
  std::optional<std::string> work() const { return (m_root / "work").string() + "/"; }

  struct Item {
    std::string name;
    std::uint16_t wait;
    bool operator==(const Item&) const = default;
  };
  static std::vector<Item> items(const FileList& list) {
    std::vector<Item> out;
    for (const auto& e : list) {
      out.push_back({e.name, e.wait});
      EXPECT_EQ(e.options, 0);
      EXPECT_FALSE(e.result);
    }
    return out;
  }
  std::size_t read(const std::string& name) {
    return read_instruction_file(m_fakes.run, FileEntry{name});
  }

  test_support::ScratchDirectory m_scratch{"vexlo-vxl"};
  fs::path m_root = m_scratch.path();
  testing::RunOverFakes m_fakes{work()};
  FileList& m_list = m_fakes.run.replacement_list;
  RunStatus& m_status = m_fakes.run.status;
};

TEST_F(ReadInstructionFile, MakesOneEntryPerEntryLine) {
  write("GO.VXL",
        "# files to open\r\n"
        "A.TXT 300\r\n"
        "B.LZH\r\n"
        "C.DOC 0\r\n"
        "D.TXT 150 seconds and a half\r\n"
        "A.TXT -1\r\n"
        "\x1A"
        "E.TXT 5\r\n");
  EXPECT_EQ(read("GO.VXL"), 3u);
  EXPECT_EQ(items(m_list), (std::vector<Item>{{"A.TXT", 300}, {"D.TXT", 150}, {"A.TXT", 65535}}));
  EXPECT_EQ(m_status, k_initial_run_status);
}

TEST_F(ReadInstructionFile, LaterFileWithEntriesWins) {
  write("ONE.VXL", "A.TXT 1\nB.TXT 2\n");
  write("TWO.VXL", "C.TXT 3\n");
  write("NONE.VXL", "# only comments\nand skipped lines\nX 0\n\n");
  EXPECT_EQ(read("ONE.VXL"), 2u);
  EXPECT_EQ(read("TWO.VXL"), 1u);
  EXPECT_EQ(items(m_list), (std::vector<Item>{{"C.TXT", 3}}));
  // A file without entries leaves the list as it was.
  EXPECT_EQ(read("NONE.VXL"), 0u);
  EXPECT_EQ(items(m_list), (std::vector<Item>{{"C.TXT", 3}}));
  EXPECT_EQ(m_status, k_initial_run_status);
}

TEST_F(ReadInstructionFile, UnopenableFileEmptiesTheList) {
  write("ONE.VXL", "A.TXT 1\n");
  fs::create_directory(m_root / "work" / "DIR.VXL");
  for (const std::string name : {"MISSING.VXL", "DIR.VXL", "", ".", "..", "SUB\\", "sub/.."}) {
    m_list.clear();
    m_status = k_initial_run_status;
    ASSERT_EQ(read("ONE.VXL"), 1u);
    EXPECT_EQ(read(name), 0u) << name;
    EXPECT_TRUE(m_list.empty()) << name;
    EXPECT_EQ(m_status, k_initial_run_status | RS_OPEN_FAILED) << name;
  }
}

TEST_F(ReadInstructionFile, OnlyTheBaseNameIsLookedFor) {
  write("GO.VXL", "IN.TXT 7\n");
  std::ofstream(m_root / "GO.VXL") << "OUTSIDE.TXT 7\n";
  for (const std::string name : {"SUB\\GO.VXL", "../GO.VXL", "C:\\X\\GO.VXL"}) {
    m_list.clear();
    EXPECT_EQ(read(name), 1u) << name;
    EXPECT_EQ(items(m_list), (std::vector<Item>{{"IN.TXT", 7}})) << name;
  }
  EXPECT_EQ(m_status, k_initial_run_status);
}

TEST_F(ReadInstructionFile, LongLinesAreReadInPieces) {
  // The value pushed past 255 characters lands in a piece of its own, a
  // single token: neither piece is an entry line.
  write("GO.VXL", std::string(254, 'n') + " 5\n" + "A.TXT 5 " + std::string(300, 'x') + "\nB 7\n");
  EXPECT_EQ(read("GO.VXL"), 2u);
  EXPECT_EQ(items(m_list), (std::vector<Item>{{"A.TXT", 5}, {"B", 7}}));
}

// Millions of lines (a few bytes each, packed small in an archive) make
// no more entries than the limit, and the caller learns that some were
// left unread; a file of just the limit is read whole.
TEST_F(ReadInstructionFile, EntriesStopAtTheLimit) {
  std::string lines;
  for (std::size_t i = 0; i < k_max_instruction_entries; ++i) lines += "A 1\n";
  for (const bool over : {false, true}) {
    write("GO.VXL", lines + (over ? "A 1\nB 2\n" : "# the end\n"));
    m_list.clear();
    bool capped = !over;
    EXPECT_EQ(read_instruction_file(m_fakes.run, FileEntry{"GO.VXL"}, &capped),
              k_max_instruction_entries);
    EXPECT_EQ(m_list.size(), k_max_instruction_entries);
    EXPECT_EQ(capped, over);
    EXPECT_EQ(m_list.back().name, "A");
  }
  EXPECT_EQ(m_status, k_initial_run_status);
}

TEST_F(ReadInstructionFile, MemoryShortageEmptiesTheList) {
  write("GO.VXL", "A-RATHER-LONG-NAME.TXT 1\nANOTHER-LONG-NAME.TXT 2\nA-THIRD-LONG-NAME.TXT 3\n");
  const std::optional<std::string> work_dir = work();
  bool failed_once = false;
  for (long allowed = 0;; ++allowed) {
    testing::RunOverFakes fakes(work_dir);
    FileList& list = fakes.run.replacement_list;
    list.push_back(FileEntry{"EARLIER.TXT"});
    const RunStatus& status = fakes.run.status;
    const FileEntry entry{"GO.VXL"};
    std::size_t made;
    {
      test_support::AllocationFailure failure(allowed);
      made = read_instruction_file(fakes.run, entry);
    }
    if (status & RS_NO_MEMORY) {
      failed_once = true;
      EXPECT_EQ(made, 0u) << allowed;
      EXPECT_TRUE(list.empty()) << allowed;
      EXPECT_EQ(status, k_initial_run_status | RS_NO_MEMORY) << allowed;
      continue;
    }
    EXPECT_EQ(made, 3u);
    EXPECT_EQ(list.size(), 3u);
    break;
  }
  EXPECT_TRUE(failed_once);
}

}  // namespace
}  // namespace vexlo
