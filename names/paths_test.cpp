#include "names/paths.h"

#include <gtest/gtest.h>

namespace names {
namespace {

struct PathCase {
  const char* what;
  std::string in;
  std::string out;
};

TEST(ReplaceExtension, LooksOnlyAtTheLastComponent) {
  const PathCase cases[] = {
      {"program path", "/opt/vexlo/vexlo", "/opt/vexlo/vexlo.cfg"},
      {"dos program", "C:\\BIN\\VEXLO.EXE", "C:\\BIN\\VEXLO.cfg"},
      {"dot in a directory", "/opt/v1.2/vexlo", "/opt/v1.2/vexlo.cfg"},
      {"dot in a dos directory", "C:\\V1.2\\VEXLO", "C:\\V1.2\\VEXLO.cfg"},
      {"last dot counts", "a.b.c", "a.b.cfg"},
      {"empty", "", ".cfg"},
      {"0x5C second byte is no separator", "\x95\x5C.x", "\x95\x5C.cfg"},
  };
  for (const auto& c : cases) EXPECT_EQ(replace_extension(c.in, "cfg"), c.out) << c.what;
}

TEST(StripExtension, CutsAtTheLastDotOfTheWholeName) {
  const PathCase cases[] = {
      {"plain", "DATA.LZH", "DATA"},
      {"no dot", "README", "README"},
      {"dot only in a directory part", "DIR.X\\DEMO", "DIR"},
      {"two dots", "a.tar.gz", "a.tar"},
      {"dot as a second byte does not exist", "\x81.x", "\x81.x"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_extension(c.in), c.out) << c.what;
}

TEST(ExtensionOf, TextAfterLastDotCutToNineBytes) {
  const PathCase cases[] = {
      {"plain", "DATA.LZH", "LZH"},
      {"no dot", "README", ""},
      {"ends in a dot", "README.", ""},
      {"long", "a.0123456789abc", "012345678"},
      {"dot in a two-byte character", "A\x81.", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(extension_of(c.in), c.out) << c.what;
}

TEST(JoinWorkPath, DirectoryIsAPlainPrefixBeforeTheBaseName) {
  struct Case {
    const char* what;
    std::string name;
    std::string dir;
    std::string out;
  } cases[] = {
      {"dos dir", "A.TXT", "C:\\WORK\\", "C:\\WORK\\A.TXT"},
      {"no trailing separator", "A.TXT", "C:\\WORK", "C:\\WORKA.TXT"},
      {"absent dir", "A.TXT", "", "A.TXT"},
      {"absent dir, name like an option", "-RF.TXT", "", "./-RF.TXT"},
      {"dir given, name like an option", "-RF.TXT", "w/", "w/-RF.TXT"},
      {"backslash directory part", "SUB\\DIR\\HELLO.TXT", "/w/", "/w/HELLO.TXT"},
      {"slash directory part", "../../etc/passwd", "/w/", "/w/passwd"},
      {"0x5C as a second byte stays", "\x95\x5C.TXT", "/w/", "/w/\x95\x5C.TXT"},
      {"dotdot with backslash", "..\\hello.txt", "/w/", "/w/hello.txt"},
      {"slash after a first byte still separates", "k\x81/../x.c", "/w/", "/w/x.c"},
      {"slash after a first byte at the end", "...\x81/", "/w/", "/w/"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_work_path(c.name, c.dir), c.out) << c.what;
}

TEST(ExtensionBeginsWith, LowerCasedPrefixOfTheExtension) {
  EXPECT_TRUE(extension_begins_with("DATA.LZH", "lzh"));
  EXPECT_TRUE(extension_begins_with("list.Vxlx", "vxl"));
  EXPECT_FALSE(extension_begins_with("DATA.LZ", "lzh"));
  EXPECT_FALSE(extension_begins_with("LZH", "lzh"));
}

TEST(NamesAFile, EmptyDotAndDotDotBaseNamesNameNoFile) {
  EXPECT_TRUE(names_a_file("a.txt"));
  EXPECT_TRUE(names_a_file("..a"));
  EXPECT_FALSE(names_a_file(""));
  EXPECT_FALSE(names_a_file("."));
  EXPECT_FALSE(names_a_file(".."));
  EXPECT_FALSE(names_a_file("dir/"));
  EXPECT_FALSE(names_a_file("x\\.."));
  EXPECT_FALSE(names_a_file("\x81/"));
  EXPECT_FALSE(names_a_file("a\x81/.."));
}

TEST(BaseName, IsAfterTheLastSeparatorOfEitherKind) {
  const PathCase cases[] = {
      {"directories", "dir/sub/file.txt", "file.txt"},
      {"no directory", "file.txt", "file.txt"},
      {"a directory alone", "dir/", ""},
      {"backslash", "work\\README.TXT", "README.TXT"},
      {"both kinds", "C:\\log\\sub/x.bin", "x.bin"},
      {"the last of both kinds", "a/b\\c", "c"},
      {"a slash after a lead byte", "\x81/x.txt", "x.txt"},
      // "表示.TXT": the second byte 0x5C of a two-byte character is no separator.
      {"a second byte 0x5C", "work\\\x95\x5C\x8E\xA6.TXT", "\x95\x5C\x8E\xA6.TXT"},
      {"only a second byte 0x5C", "\x95\x5C\x8E\xA6.TXT", "\x95\x5C\x8E\xA6.TXT"},
  };
  for (const PathCase& c : cases) EXPECT_EQ(base_name(c.in), c.out) << c.what;
}

TEST(WorkPrefix, AnExistingDirectoryWithoutItsSeparatorGetsASlash) {
  struct Case {
    const char* argument;
    bool directory;
    const char* prefix;
  } cases[] = {
      {"work", true, "work/"},
      {"work/", true, "work/"},
      {"work\\", true, "work\\"},
      {"/tmp/w", true, "/tmp/w/"},
      {"work/x-", false, "work/x-"},
      {"work", false, "work"},
      {"", true, ""},
      // "表" ends in the byte 0x5C, which is no "\" there.
      {"\x95\x5C", true, "\x95\x5C/"},
      {"d\x95\x5C\\", true, "d\x95\x5C\\"},
      // 0x2F after a lead byte is still a "/" to the host.
      {"\x95/", true, "\x95/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(work_prefix(c.argument, c.directory), c.prefix) << c.argument << " " << c.directory;
  }
  // Windows appends its own separator: "cmd /c type work/A.TXT" would take
  // "/A.TXT" for an option.
  EXPECT_EQ(work_prefix("work", true, '\\'), "work\\");
  EXPECT_EQ(work_prefix("work/", true, '\\'), "work/");
  EXPECT_EQ(work_prefix("\x95\x5C", true, '\\'), "\x95\x5C\\");
}

}  // namespace
}  // namespace names
