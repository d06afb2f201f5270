#include "vexlo/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexlo {
namespace {

std::vector<std::string> pieces_of(TextReader& reader) {
  std::vector<std::string> pieces;
  for (std::string_view piece; reader.next(piece);) pieces.emplace_back(piece);
  return pieces;
}

std::vector<std::string> pieces_of(std::string_view text) {
  TextReader reader(text);
  return pieces_of(reader);
}

// Hands out its text a few bytes at a time, like a pipe.
class TrickleSource final : public platform::ByteSource {
 public:
  TrickleSource(std::string text, std::size_t step) : m_text(std::move(text)), m_step(step) {}
  std::size_t read(char* into, std::size_t size) override {
    const std::size_t n = std::min({size, m_step, m_text.size() - m_pos});
    m_text.copy(into, n, m_pos);
    m_pos += n;
    return n;
  }

 private:
  std::string m_text;
  std::size_t m_step;
  std::size_t m_pos = 0;
};

using Pieces = std::vector<std::string>;

TEST(TextReader, TextModeRules) {
  struct Case {
    const char* what;
    std::string text;
    Pieces pieces;
  } cases[] = {
      {"lines keep their line feed", "a\nb\n", {"a\n", "b\n"}},
      {"last line without line feed", "a\nb", {"a\n", "b"}},
      {"carriage returns dropped anywhere", "a\r\nb\rc\r\n", {"a\n", "bc\n"}},
      {"ctrl-z ends the text",
       "a\nb\x1A"
       "c\nd\n",
       {"a\n", "b"}},
      {"ctrl-z first",
       "\x1A"
       "a\n",
       {}},
      {"empty", "", {}},
      {"empty lines", "\n\n", {"\n", "\n"}},
      {"nul bytes are data", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
  };
  for (const auto& c : cases) EXPECT_EQ(pieces_of(c.text), c.pieces) << c.what;
}

TEST(TextReader, LongLinesAreSplitAt255) {
  const std::string line = std::string(255, 'x') + "!" + std::string(300, 'y') + "\n";
  const Pieces pieces = pieces_of(line);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], std::string(255, 'x'));
  EXPECT_EQ(pieces[1], "!" + std::string(254, 'y'));
  EXPECT_EQ(pieces[2], std::string(46, 'y') + "\n");
}

TEST(TextReader, LineOf255WithLineFeedIsTwoPieces) {
  // 255 characters fill a piece; the line feed is left for a piece of its own.
  const Pieces pieces = pieces_of(std::string(255, 'x') + "\n");
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[1], "\n");
}

TEST(TextReader, CarriageReturnsDoNotCountTowards255) {
  std::string line;
  for (int i = 0; i < 254; ++i) line += "x\r";
  line += "\n";
  EXPECT_EQ(pieces_of(line), Pieces{std::string(254, 'x') + "\n"});
}

TEST(TextReader, SameResultAcrossBlockAndReadBoundaries) {
  std::string text;
  for (int i = 0; i < 5000; ++i)
    text += std::string(static_cast<std::size_t>(i % 300), 'a' + i % 26) + "\r\n";
  text += "tail";
  const Pieces whole = pieces_of(text);
  for (std::size_t step : {1u, 7u, 255u, 256u, 65536u}) {
    TrickleSource source(text, step);
    TextReader reader(source);
    EXPECT_EQ(pieces_of(reader), whole) << "step " << step;
  }
}

// The pieces that begin with "!", taken with next_beginning_with.
Pieces bang_pieces_of(TextReader& reader) {
  Pieces pieces;
  for (std::string_view piece; reader.next_beginning_with('!', piece);) pieces.emplace_back(piece);
  return pieces;
}

Pieces bang_pieces_by_filter(std::string_view text) {
  Pieces pieces;
  for (auto& piece : pieces_of(text)) {
    if (piece.front() == '!') pieces.push_back(piece);
  }
  return pieces;
}

TEST(TextReader, NextBeginningWithKeepsTheSamePiecesAsNext) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"first line", "!a\nb\n!c"},
      {"not at a line start", "a!\n b!\n!!\n"},
      {"after carriage returns", "\r\r!a\r\n\r!b\n"},
      {"256th character", std::string(255, 'x') + "!" + std::string(300, 'y') + "!\n"},
      {"256th character after carriage returns",
       std::string(100, '\r') + std::string(255, 'x') + "\r!" + std::string(254, 'y') + "!\n"},
      {"511th character", std::string(510, 'x') + "!" + std::string(10, 'y') + "\n!"},
      {"line feed that is a piece of its own", std::string(255, 'x') + "\n!\n"},
      {"one short of a piece", std::string(254, 'x') + "!\n"},
      {"one past a piece", std::string(256, 'x') + "!\n"},
      {"ctrl-z ends the text", "!a\n!b\x1A!c\n"},
      {"only carriage returns", "\r\r\r"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    TextReader reader(c.text);
    EXPECT_EQ(bang_pieces_of(reader), bang_pieces_by_filter(c.text)) << c.what;
  }
}

TEST(TextReader, NextBeginningWithAcrossBlockAndReadBoundaries) {
  // Lines of every length up to three pieces, some with "!" at a piece
  // start, some with carriage returns inside, a few "!" elsewhere.
  std::string text;
  for (int i = 0; i < 6000; ++i) {
    std::string line(static_cast<std::size_t>(i * 7 % 800), 'a' + i % 26);
    for (std::size_t at : {0u, 1u, 254u, 255u, 256u, 510u}) {
      if (at < line.size() && i % 3 == 0) line[at] = '!';
    }
    if (i % 5 == 0 && line.size() > 10) line.insert(line.size() / 2, "\r\r");
    text += line + "\r\n";
  }
  text += "!tail";
  const Pieces expected = bang_pieces_by_filter(text);
  ASSERT_GT(expected.size(), 1000u);
  for (std::size_t step : {1u, 7u, 255u, 256u, 65536u, 1u << 20}) {
    TrickleSource source(text, step);
    TextReader reader(source);
    EXPECT_EQ(bang_pieces_of(reader), expected) << "step " << step;
  }
}

TEST(TextReader, NextAndNextBeginningWithMix) {
  const std::string text = "a\n!b\nc\n" + std::string(255, 'x') + "!y\nz\n!w\n";
  TextReader reader(text);
  std::string_view piece;
  ASSERT_TRUE(reader.next(piece));
  EXPECT_EQ(piece, "a\n");
  ASSERT_TRUE(reader.next_beginning_with('!', piece));
  EXPECT_EQ(piece, "!b\n");
  ASSERT_TRUE(reader.next(piece));
  EXPECT_EQ(piece, "c\n");
  ASSERT_TRUE(reader.next(piece));
  EXPECT_EQ(piece, std::string(255, 'x'));
  ASSERT_TRUE(reader.next_beginning_with('!', piece));
  EXPECT_EQ(piece, "!y\n");
  ASSERT_TRUE(reader.next(piece));
  EXPECT_EQ(piece, "z\n");
  ASSERT_TRUE(reader.next_beginning_with('!', piece));
  EXPECT_EQ(piece, "!w\n");
  EXPECT_FALSE(reader.next_beginning_with('!', piece));
  EXPECT_FALSE(reader.next(piece));
}

// Hands out its text in reads that end at the given offsets, then the rest
// in one, so that a case can put a window boundary where it matters.
class CutSource final : public platform::ByteSource {
 public:
  CutSource(std::string text, std::vector<std::size_t> cuts)
      : m_text(std::move(text)), m_cuts(std::move(cuts)) {}
  std::size_t read(char* into, std::size_t size) override {
    std::size_t stop = m_text.size();
    while (m_next_cut < m_cuts.size() && m_cuts[m_next_cut] <= m_pos) ++m_next_cut;
    if (m_next_cut < m_cuts.size()) stop = m_cuts[m_next_cut];
    const std::size_t n = std::min(size, stop - m_pos);
    m_text.copy(into, n, m_pos);
    m_pos += n;
    return n;
  }

 private:
  std::string m_text;
  std::vector<std::size_t> m_cuts;
  std::size_t m_next_cut = 0;
  std::size_t m_pos = 0;
};

// Lines like ISH text: 78 characters, a "!" inside most of them and never
// first. A window of them makes the scan walk the windows after it line by
// line.
std::string ish_like_lines(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    std::string line(78, static_cast<char>('#' + i % 50));
    line[7 + i * 13 % 60] = '!';
    line[9 + i * 31 % 60] = '!';
    text += line + "\r\n";
  }
  return text;
}

TEST(TextReader, NextBeginningWithOnTextFullOfMidLineHits) {
  const std::string x255(255, 'x');
  const std::string plain = ish_like_lines(3);  // more than a block of 64 bytes
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::size_t> cuts;  // window boundaries, from the case's start
    Pieces expected;
  } cases[] = {
      {"a piece boundary exactly at 255",
       plain + x255 + "!" + std::string(300, 'y') + "\r\n",
       {},
       {"!" + std::string(254, 'y')}},
      {"a piece boundary at 255 characters after carriage returns",
       plain + std::string(40, '\r') + std::string(100, 'x') + "\r\r" + std::string(155, 'x') +
           "!z\r\n" + plain,
       {},
       {"!z\n"}},
      {"a line of 255 characters, its line feed alone, then a header line",
       plain + x255 + "\r\n!hdr\r\n" + plain,
       {},
       {"!hdr\n"}},
      {"a hit inside the first piece and one at its boundary",
       plain + "x!" + std::string(253, 'x') + "!tail\r\n" + plain,
       {},
       {"!tail\n"}},
      {"a header line after a carriage return at its start",
       plain + "\r!hdr\r\n" + plain,
       {},
       {"!hdr\n"}},
      {"a line of two blocks without a line feed but no full piece",
       plain + std::string(200, 'x') + "!\r\n!hdr\r\n" + plain,
       {},
       {"!hdr\n"}},
      {"carriage return and line feed in different windows",
       plain + "abc\r\n!hdr\r\n" + plain + "abc\r",
       {plain.size() + 4, 2 * plain.size() + 10},
       {"!hdr\n"}},
      {"carriage return at a window's end, header line after it",
       plain + "abc\r",
       {plain.size() + 4},
       {}},
      {"line feed and carriage return, then a header line in the next window",
       plain + "abc\n\r" + "!hdr\r\n" + plain,
       {plain.size() + 5},
       {"!hdr\n"}},
      {"a hit in the middle of a line cut by a window",
       plain + "ab!" + "cd\r\n!hdr\r\n" + plain,
       {plain.size() + 3},
       {"!hdr\n"}},
      {"a hit in the middle of a line, a header line right after it",
       plain + "ab!cd\r\n!hdr\r\n" + plain + "!last",
       {},
       {"!hdr\n", "!last"}},
      {"ctrl-z inside a long line",
       plain + x255 +
           "!yyy\x1A"
           "!z\r\n!hdr\r\n",
       {},
       {"!yyy"}},
      {"ctrl-z inside the first piece of a long line",
       plain + std::string(100, 'x') + "\x1A" + std::string(300, 'x') + "\r\n!hdr\r\n",
       {},
       {}},
  };
  // Header lines after plain lines of every length, so that the line start
  // falls at every place in a block of 64 bytes.
  std::string shifted = plain;
  Pieces shifted_expected;
  for (std::size_t n = 1; n < 130; ++n) {
    shifted += std::string(n, 'p') + "!\r\n" + "!h" + std::to_string(n) + "\r\n";
    shifted_expected.push_back("!h" + std::to_string(n) + "\n");
  }
  const std::string prefix = ish_like_lines(60);
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"header lines at every place in a block", shifted, {}, shifted_expected});
  for (const auto& c : all) {
    const std::string text = prefix + c.text;
    std::vector<std::size_t> cuts{prefix.size()};  // one window of ISH-like text first
    for (std::size_t cut : c.cuts) cuts.push_back(prefix.size() + cut);
    CutSource source(text, cuts);
    TextReader reader(source);
    EXPECT_EQ(bang_pieces_of(reader), c.expected) << c.what;
    EXPECT_EQ(bang_pieces_by_filter(text), c.expected) << c.what << " (read whole)";
  }
}

}  // namespace
}  // namespace vexlo
