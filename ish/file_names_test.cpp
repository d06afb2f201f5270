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

TEST(FileNames, DirectoryPrefixGetsItsSlashOnlyForAnExistingDirectory) {
  const struct {
    std::string argument;
    bool names_directory;
    std::string prefix;
  } cases[] = {
      {"work", true, "work/"},
      {"work/", true, "work/"},
      {"work\\", true, "work\\"},
      {"/tmp/a.b", true, "/tmp/a.b/"},
      {"work", false, "work"},  // no directory: a plain prefix, as before
      {"work/x-", false, "work/x-"},
      {"", true, ""},                   // the current directory
      {"\x95\x5C", true, "\x95\x5C/"},  // a kanji whose second byte is 0x5C
      {"d\x95\x5C\\", true, "d\x95\x5C\\"},
      {"\x95/", true, "\x95/"},  // 0x2F after a lead byte is still a "/" on this host
  };
  EXPECT_EQ(directory_prefix("work", true, '\\'), "work\\");  // a Windows host's own
  for (const auto& c : cases) {
    EXPECT_EQ(directory_prefix(c.argument, c.names_directory), c.prefix)
        << c.argument << " " << c.names_directory;
  }
}

TEST(FileNames, PathBaseNameIsAfterTheLastSeparatorOfEitherKind) {
  const struct {
    std::string_view path;
    std::string_view base;
  } cases[] = {
      {"dir/sub/file.txt", "file.txt"},
      {"file.txt", "file.txt"},
      {"dir/", ""},
      {"work\\README.TXT", "README.TXT"},
      {"C:\\log\\sub/x.bin", "x.bin"},
      {"a/b\\c", "c"},
      // "表示.TXT": the second byte 0x5C of a two-byte character is no separator.
      {"work\\\x95\x5C\x8E\xA6.TXT", "\x95\x5C\x8E\xA6.TXT"},
      {"\x95\x5C\x8E\xA6.TXT", "\x95\x5C\x8E\xA6.TXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(path_base_name(c.path), c.base) << c.path;
}

}  // namespace
}  // namespace ish
