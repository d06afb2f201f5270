#include "ish/file_names.h"

#include <gtest/gtest.h>

namespace ish {
namespace {

TEST(FileNames, OutputNamesStayInsideTheDirectory) {
  const struct {
    std::string name;
    std::optional<std::string> written;
  } cases[] = {
      {"test.txt", "test.txt"},
      {"README.", "README."},
      {".txt", ".txt"},
      {"...", "..."},
      {"../evil.txt", "evil.txt"},
      {"..\\evil.txt", "evil.txt"},
      {"a/b\\c.d", "c.d"},
      {"/etc/x.txt", "x.txt"},
      {"\x95\x5C.txt", "\x95\x5C.txt"},  // a kanji whose second byte is "\"
      {"a\\\x95\x5C.txt", "\x95\x5C.txt"},
      {"\x81/x.txt", "x.txt"},  // "/" after a first byte still separates, as in vexlo
      {"k\x81/", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"", std::nullopt},
      {"a/", std::nullopt},
      {"a\\..", std::nullopt},
      {"x/.", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(output_file_name(c.name), c.written) << c.name;
}

TEST(FileNames, ShortNamesForTheHeader) {
  const struct {
    std::string file;
    std::string base;
    std::string extension;
  } cases[] = {
      {"test.txt", "test    ", "txt"},
      {"rand5000.bin", "rand5000", "bin"},
      {"verylongname.html", "verylong", "htm"},
      {"archive.tar.gz", "archive ", "tar"},
      {"a.b", "a       ", "b  "},
      {"noext", "noext   ", "   "},
      {".profile", "        ", "pro"},
      {"my file.t x", "my_file ", "t_x"},
      {"\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x74.txt", "\x93\xfa\x96\x7b\x8c\xea\x82\xcc", "txt"},
      {"ab\x93\xfa\x96\x7b\x8c\xea\x82\xcc.x", "ab\x93\xfa\x96\x7b\x8c\xea",
       "x  "},  // no half character
      {"abc\x93\xfa\x96\x7b\x8c\xea\x82\xcc.x", "abc\x93\xfa\x96\x7b ", "x  "},
  };
  for (const auto& c : cases) {
    const ShortName s = short_name_for(c.file);
    EXPECT_EQ(std::string(s.base.begin(), s.base.end()), c.base) << c.file;
    EXPECT_EQ(std::string(s.extension.begin(), s.extension.end()), c.extension) << c.file;
  }
}

// A UTF-8 name that has no Shift-JIS form is cut between its characters.
TEST(FileNames, ShortNamesOfUtf8NamesKeepWholeCharacters) {
  const struct {
    std::string file;
    std::string base;
    std::string extension;
  } cases[] = {
      {"a\xF0\x9F\x98\x80\xF0\x9F\x98\x80.txt", "a\xF0\x9F\x98\x80   ", "txt"},
      {"abcd\xF0\x9F\x98\x80.\xC3\xA9\xC3\xA9", "abcd\xF0\x9F\x98\x80", "\xC3\xA9 "},
      {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.x", "\xE3\x83\x86\xE3\x82\xB9  ", "x  "},
  };
  for (const auto& c : cases) {
    const ShortName s = short_name_for(c.file, NameBytes::utf8);
    EXPECT_EQ(std::string(s.base.begin(), s.base.end()), c.base) << c.file;
    EXPECT_EQ(std::string(s.extension.begin(), s.extension.end()), c.extension) << c.file;
  }
}

}  // namespace
}  // namespace ish
