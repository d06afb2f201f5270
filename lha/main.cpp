// lha: extracts LZH archives for vexlo.
//
//   lha e ARCHIVE [DIR]
//
// Every file member goes into DIR (a plain prefix: give it with its trailing
// "/") or the current directory, under the base name of its stored name.
// Exit status 0 only when every file member was extracted and verified.
// Nothing is written to standard output; problems go to standard error.

#include <cstdio>
#include <string>

#include "lha/extract.h"

namespace {

constexpr int k_usage_error = 2;
constexpr int k_extract_error = 1;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || std::string(argv[1]) != "e") {
    std::fputs("usage: lha e ARCHIVE [DIR]\n", stderr);
    return k_usage_error;
  }
  const std::string archive = argv[2];
  const std::string directory = argc == 4 ? argv[3] : "";
  const vexlo::lha::ExtractReport report = vexlo::lha::extract_archive(archive, directory);
  for (const auto& problem : report.problems) {
    std::fprintf(stderr, "lha: %s: %s\n", archive.c_str(), problem.c_str());
  }
  return report.ok() ? 0 : k_extract_error;
}
