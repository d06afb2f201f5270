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

}  // namespace
}  // namespace vexlo
