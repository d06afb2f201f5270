#include "vexlo/protected_files.h"

#include <gtest/gtest.h>

namespace vexlo {
namespace {

using Paths = std::vector<std::string>;

// Every name a program search tries for `path`.
Paths tried(const std::string& path) { return {path, path + ".com", path + ".exe"}; }

Paths joined(std::initializer_list<Paths> parts) {
  Paths all;
  for (const Paths& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(ProtectedFiles, TheProgramsBesideVexloAndInItsOwnDirectory) {
  struct Case {
    const char* what;
    std::string program, own_dir, directory_ends;
    Paths paths;
  } cases[] = {
      {"an installed vexlo and its own directory", "/usr/bin/vexlo", "/usr/libexec/vexlo/", "/",
       joined({{"log.txt", "/usr/bin/vexlo.cfg", "/usr/bin/vexlo"},
               tried("/usr/bin/ish"),
               tried("/usr/bin/lha"),
               tried("/usr/bin/qorvet"),
               tried("/usr/libexec/vexlo/ish"),
               tried("/usr/libexec/vexlo/lha")})},
      {"no own directory: the programs beside vexlo only", "build/bin/vexlo", "", "/",
       joined({{"log.txt", "/usr/bin/vexlo.cfg", "build/bin/vexlo"},
               tried("build/bin/ish"),
               tried("build/bin/lha"),
               tried("build/bin/qorvet")})},
      {"a Windows directory, the own programs beside vexlo.exe", "C:\\vexlo\\vexlo.exe",
       "C:\\vexlo\\", "\\/",
       joined({{"log.txt", "/usr/bin/vexlo.cfg", "C:\\vexlo\\vexlo.exe"},
               tried("C:\\vexlo\\ish"),
               tried("C:\\vexlo\\lha"),
               tried("C:\\vexlo\\qorvet"),
               tried("C:\\vexlo\\ish"),
               tried("C:\\vexlo\\lha")})},
      {"a program path without a directory part",
       "vexlo",
       "",
       "/",
       {"log.txt", "/usr/bin/vexlo.cfg", "vexlo"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        protected_paths("log.txt", "/usr/bin/vexlo.cfg", c.program, c.own_dir, c.directory_ends),
        c.paths)
        << c.what;
  }
}

}  // namespace
}  // namespace vexlo
